/*
 * Tests the key filter and the offset diagram twice over: as plain functions fed with tables of
 * cases, and through a live window. The window tests open a MainWindow with a WindowRig, find
 * controls by object name, send them Qt events and read the outcome from the widgets or from the
 * window's host. Each window test builds its own rig, so no control state passes between tests.
 * The rig is declared before the window because the window's callbacks point into it, and locals
 * are destroyed in reverse order.
 */
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cmath>

#include "app/key_filter.h"
#include "app/offset_diagram.h"
#include "support/recording_surface.h"
#include "app/picture_box.h"
#include "window_rig.h"

namespace sondrex::test {
namespace {

TEST(KeyFilter, AllowedKeysPerField) {
  struct Case {
    const char* field;
    const char* allowed;
    const char* dropped;
  };
  // Both strings are walked up to their terminating zero, so an empty one checks nothing: DistDiff
  // and TargetName have no dropped keys here. The \b belongs to the digit fields because Backspace
  // arrives as that character, and a filter refusing it would leave typing errors in place.
  const Case cases[] = {
      {"DepthSm", "0123456789-\b", ",.+ae "},
      {"DucerX", "0123456789-\b", ",.+x"},
      {"DucerY", "0123456789-\b", ",.+y"},
      {"DepthDiff", "0123456789\b", "-,.a"},
      {"MaxDiff", "0123456789\b", "-,. "},
      {"MaxSide", "0123456789\b", "-,.m"},
      {"MaxGrad", "0123456789\b", "-,.g"},
      {"DistDiff", "0123456789-,.a ", ""},
      {"TargetName", "abc-,. ", ""},
  };
  for (const Case& c : cases) {
    for (const char* p = c.allowed; *p; ++p) EXPECT_TRUE(KeyAllowed(c.field, *p)) << c.field << " '" << *p << "'";
    for (const char* p = c.dropped; *p; ++p) EXPECT_FALSE(KeyAllowed(c.field, *p)) << c.field << " '" << *p << "'";
  }
}

TEST(KeyFilter, TypingIntoTheWindowsFields) {
  WindowRig rig;
  auto w = rig.open();
  struct Case {
    const char* field;
    const char* typed;
    const char* shown;
  };
  // MaxDiff loses '-' and ',' from "1-2,3" and shows 123, while DistDiff keeps its comma. MaxProc
  // is a limit of length, not of kind: the third digit of 123 is refused.
  const Case cases[] = {
      {"MaxDiff", "1-2,3", "123"},
      {"DucerX", "-12a", "-12"},
      {"DepthDiff", "-5", "5"},
      {"MaxProc", "123", "12"},
      {"DistDiff", "2,5", "2,5"},
  };
  for (const Case& c : cases) {
    QLineEdit* e = Child<QLineEdit>(*w, c.field);
    // keyClicks inserts at the cursor, so text left over from opening would mix with the typed
    // keys.
    e->clear();
    QTest::keyClicks(e, c.typed);
    EXPECT_EQ(e->text().toStdString(), c.shown) << c.field;
  }
  QLineEdit* maxDiff = Child<QLineEdit>(*w, "MaxDiff");
  // Carries on from the first case of the loop, which left 123 in this field; no later case
  // touches it.
  QTest::keyClick(maxDiff, Qt::Key_Backspace);
  EXPECT_EQ(maxDiff->text().toStdString(), "12");
  // Text set by the program is not filtered or cut.
  w->host().setControl("MaxProc", "150");
  EXPECT_EQ(Text(*w, "MaxProc"), "150");
}

TEST(FrmSize, FoldsAndUnfoldsTheSettingsPanel) {
  WindowRig rig;
  auto w = rig.open();
  QPushButton* b = Child<QPushButton>(*w, "FrmSize");
  // Converted by the window itself, so the expected widths follow its scale instead of a fixed
  // pixel count.
  const int wide = w->twipsToPixels(MainWindow::kWideTwips);
  const int narrow = w->twipsToPixels(MainWindow::kNarrowTwips);
  EXPECT_EQ(w->width(), wide);
  EXPECT_EQ(b->text().toStdString(), "<<");
  b->click();
  EXPECT_EQ(w->width(), narrow);
  EXPECT_EQ(b->text().toStdString(), ">>");
  b->click();
  EXPECT_EQ(w->width(), wide);
  EXPECT_EQ(b->text().toStdString(), "<<");
  // The user cannot resize the window; a width set by other means still unfolds.
  w->setFixedWidth(wide - 100);
  // The caption last read "<<", and from that caption the first click folded the window. Here the
  // same click has to widen it, so the current width decides and not the caption or a simple
  // toggle.
  b->click();
  EXPECT_EQ(w->width(), wide) << "a window of another width unfolds";
  EXPECT_EQ(b->text().toStdString(), "<<");
}

TEST(UseRad, DoubleClickOnTheCourseLabelSwitchesTheHiddenOption) {
  WindowRig rig;
  auto w = rig.open();
  QLabel* label = Child<QLabel>(*w, "lblCrsHed");
  // The box is never shown, so its state is read below as the host's control text, "1" or "0".
  EXPECT_FALSE(Child<QCheckBox>(*w, "UseRad")->isVisible());
  QTest::mouseDClick(label, Qt::LeftButton);
  EXPECT_EQ(w->host().control("UseRad"), "1");
  EXPECT_EQ(w->host().status(), " ! Track Course = Heading");
  // Compared with the window's own palette, so the check holds under any colour theme.
  EXPECT_EQ(label->palette().color(QPalette::WindowText), w->palette().color(QPalette::Highlight));
  QTest::mouseDClick(label, Qt::LeftButton);
  EXPECT_EQ(w->host().control("UseRad"), "0");
  EXPECT_EQ(w->host().status(), "");
  EXPECT_EQ(label->palette().color(QPalette::WindowText), w->palette().color(QPalette::ButtonText));
}

// Keys as the X11 platform sends them: Delete and Tab carry a control character.
void PressWithText(QWidget* w, Qt::Key key, char16_t text) {
  // Built by hand to fix the exact text the key carries. sendEvent delivers at once and runs the
  // event filters before it returns, so the event can live on the stack and callers can check the
  // field straight away.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(text)));
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(text)));
  QApplication::sendEvent(w, &release);
}

TEST(KeyFilter, TabAndDeleteStillWork) {
  WindowRig rig;
  auto w = rig.open();
  auto* ducerX = Child<QLineEdit>(*w, "DucerX");
  ducerX->setText("123");
  // With the cursor after the 1, Delete takes the 2 and leaves 13. The character 0x7F is not among
  // the digits and signs the field accepts, so a filter judging by text alone would swallow the
  // key.
  ducerX->setCursorPosition(1);
  PressWithText(ducerX, Qt::Key_Delete, 0x7F);
  EXPECT_EQ(ducerX->text().toStdString(), "13");
  auto* maxProc = Child<QLineEdit>(*w, "MaxProc");
  maxProc->setText("12");
  maxProc->setCursorPosition(0);
  PressWithText(maxProc, Qt::Key_Delete, 0x7F);
  EXPECT_EQ(maxProc->text().toStdString(), "2");
  auto* maxDiff = Child<QLineEdit>(*w, "MaxDiff");
  maxDiff->setText("300");
  PressWithText(maxDiff, Qt::Key_Tab, u'\t');
  EXPECT_EQ(maxDiff->text().toStdString(), "300");
}

TEST(MakeCut, TickingItTurnsTheDisplayOff) {
  WindowRig rig;
  auto w = rig.open();
  auto* makeGraf = Child<QCheckBox>(*w, "MakeGraf");
  auto* saveGraf = Child<QCheckBox>(*w, "SaveGraf");
  // The display must start ticked, and SaveGraf is ticked next; otherwise finding both cleared
  // later would prove nothing.
  ASSERT_TRUE(makeGraf->isChecked());
  saveGraf->setChecked(true);
  Child<QCheckBox>(*w, "MakeCut")->click();
  EXPECT_EQ(w->host().control("MakeCut"), "1");
  EXPECT_FALSE(makeGraf->isChecked());
  EXPECT_FALSE(saveGraf->isChecked());
  // Clearing the display carries on to SaveGraf, which is both unticked and disabled; ticking the
  // display again enables it.
  EXPECT_FALSE(saveGraf->isEnabled());
  makeGraf->click();  // the user may tick the display again
  EXPECT_TRUE(makeGraf->isChecked());
  EXPECT_TRUE(saveGraf->isEnabled());
  Child<QCheckBox>(*w, "MakeCut")->click();  // unticking the crop changes nothing else
  EXPECT_TRUE(makeGraf->isChecked());
}

TEST(Channel, OptionButtonsChooseTheChannelAndItsSignature) {
  WindowRig rig;
  auto w = rig.open();
  // Channels 5, 9 and 2 share one signature and only channel 0 has another, so the signature alone
  // can't tell the first three apart; the Channel flag does.
  const std::pair<const char*, int> cases[] = {{"UseTyp0", 0}, {"UseTyp5", 5}, {"UseTyp9", 9}, {"UseTyp2", 2}};
  for (const auto& [button, channel] : cases) {
    Child<QRadioButton>(*w, button)->click();
    EXPECT_EQ(w->flags().Channel, channel);
    EXPECT_EQ(w->resyncSignature(), channel == 0 ? 0x07800000u : 0x07800002u) << button;
  }
}

TEST(OffsetDiagram, UnitsRoundHalvesToEvenAndStopAt128) {
  // The cases fit 12.5 units to the metre: 1.0 gives 12.5, which rounds to the even 12, and 3.0
  // gives 37.5, which rounds to 38. 20.0 would be 250 and is held at 128, but -30.0 passes through
  // as -375. NAN becomes 0.
  const std::pair<double, int> cases[] = {
      {0.05, 1}, {1.0, 12}, {3.0, 38}, {-1.0, -12}, {20.0, 128}, {1e6, 128}, {-30.0, -375}, {NAN, 0}};
  for (const auto& [metres, units] : cases) EXPECT_EQ(OffsetToUnits(metres), units) << metres;
}

// Returns the nth match in drawing order, counted from 0, or null if there are fewer. nth drops
// only when kind and colour both match, because && stops early, so nth 1 skips the plan view's
// circle and finds the one in the stern view. The pointer leads into d.ops and is valid only while
// d lives.
const DiagramOp* Find(const OffsetDiagram& d, DiagramOp::Kind kind, uint32_t colour, int nth = 0) {
  for (const DiagramOp& op : d.ops)
    if (op.kind == kind && op.colour == colour && nth-- == 0) return &op;
  return nullptr;
}

TEST(OffsetDiagram, PointsAndLabelsFollowTheOffsets) {
  struct Case {
    float across, along;
    DiagramPoint gps, ducer, gpsCircle, gpsText, ducerText;
  };
  const int w = -70;  // English
  // Both points start from 256,256 and move apart by dx: at 5 cm dx is 1, so GPS sits at 255 and
  // the transducer at 257. Along the boat only the point ahead moves: 0.4 m is 5 units, giving y
  // 251. The transducer's word stands 15 right of its point to starboard, and otherwise shifts by
  // w, as in 256 - 70 = 186.
  const Case cases[] = {
      // 5 cm to starboard: dx 1, red circle 3 units left, GPS left of G, word right of T.
      {0.05f, 0, {255, 256}, {257, 256}, {252, 256}, {190, 251}, {272, 251}},
      // 20 m: T at 384, G at 128.
      {20.0f, 0, {128, 256}, {384, 256}, {128, 256}, {63, 251}, {399, 251}},
      // 40 cm behind the antenna: G ahead.
      {0, -0.4f, {256, 251}, {256, 256}, {253, 251}, {271, 246}, {256 + w, 251}},
      // 40 cm ahead: T ahead.
      {0, 0.4f, {256, 256}, {256, 251}, {253, 256}, {271, 251}, {256 + w, 246}},
      // Port side: dx below 0.
      {-1.0f, 0, {268, 256}, {244, 256}, {265, 256}, {283, 251}, {244 + w, 251}},
  };
  for (const Case& c : cases) {
    const OffsetDiagram d = BuildOffsetDiagram(c.across, c.along, "Ducer", w);
    SCOPED_TRACE(testing::Message() << c.across << "/" << c.along);
    EXPECT_EQ(d.gps, c.gps);
    EXPECT_EQ(d.ducer, c.ducer);
    // Stops the test here, since the next line would dereference null.
    ASSERT_NE(Find(d, DiagramOp::Circle, kWinRed), nullptr);
    EXPECT_EQ(Find(d, DiagramOp::Circle, kWinRed)->a, c.gpsCircle);
    EXPECT_EQ(Find(d, DiagramOp::Circle, kWinBlue)->a, c.ducer);
    EXPECT_EQ(Find(d, DiagramOp::Text, kWinRed)->a, c.gpsText);
    EXPECT_EQ(Find(d, DiagramOp::Text, kWinRed)->text, "GPS");
    EXPECT_EQ(Find(d, DiagramOp::Text, kWinBlue)->a, c.ducerText);
    // Stern view: antenna at y 316, transducer at 370 with its beam.
    EXPECT_EQ(Find(d, DiagramOp::Circle, kWinRed, 1)->a, (DiagramPoint{c.gps.x, 316}));
    EXPECT_EQ(Find(d, DiagramOp::Circle, kWinBlue, 1)->a, (DiagramPoint{c.ducer.x, 370}));
    const DiagramOp* beam = Find(d, DiagramOp::Line, kWinBlue);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->a, (DiagramPoint{c.ducer.x, 370}));
    // Find gives the first blue line, whose far end stays at 32,470 for each offset in the table.
    // A second one ends at 480,470 and is checked as the last operation in the next test.
    EXPECT_EQ(beam->b, (DiagramPoint{32, 470}));
  }
}

// The diagram reaches its picture through the drawing surface, in RGB.
TEST(OffsetDiagram, IsDrawnThroughTheSurface) {
  const OffsetDiagram d = BuildOffsetDiagram(0.05f, 0, "Ducer", -70);
  RecordingSurface s;
  DrawOffsetDiagram(s, d);
  // One recorded string for each diagram operation, so the positions used below are the diagram's
  // drawing order.
  ASSERT_EQ(s.ops.size(), d.ops.size());
  EXPECT_EQ(s.ops.front(), "line 128,250 384,250 #000000");
  EXPECT_EQ(s.ops[5], "circle 252,256 r8 #ff0000");
  EXPECT_EQ(s.ops[6], "circle 257,256 r8 #0000ff");
  EXPECT_EQ(s.ops[7], "text 190,251 #ff0000 GPS");
  EXPECT_EQ(s.ops.back(), "line 257,370 480,470 #0000ff");
}

TEST(OffsetDiagram, FollowsTheFieldsOfTheWindow) {
  WindowRig rig;
  auto w = rig.open();
  // The field holds centimetres: 5 becomes 0.05 m, then 0.625 units, rounded to 1.
  w->host().setControl("DucerX", "5");
  EXPECT_FLOAT_EQ(w->ducerAcross(), 0.05f);
  EXPECT_EQ(w->offsetDiagram().dx, 1);
  // -0.4 m is 5 units with the antenna ahead. dy is positive and lifts GPS from 256 to 251, as y
  // grows downwards; its x stays 255 because DucerX still holds 5.
  w->host().setControl("DucerY", "-40");
  EXPECT_FLOAT_EQ(w->ducerAlong(), -0.4f);
  EXPECT_EQ(w->offsetDiagram().dy, 5);
  EXPECT_EQ(w->offsetDiagram().gps, (DiagramPoint{255, 251}));
  // Text that is no number reads as 0 instead of keeping the last good value, which puts the
  // transducer back on the centre line.
  w->host().setControl("DucerX", "abc");
  EXPECT_EQ(w->ducerAcross(), 0.0f);
  EXPECT_EQ(w->offsetDiagram().ducer.x, 256);

  // The diagram is drawn on ECHO in its 512 scale: the plan view's stern line is black.
  PictureBox* echo = w->picture("ECHO");
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(echo->scaleWidth(), 512);
  EXPECT_EQ(echo->scaleHeight(), 512);
  // 200,250 lies on the line from 128,250 to 384,250, converted from scale units to image pixels.
  // A grey below 128 is enough, so the pixel need not be pure black.
  const QPointF stern = echo->toPixels(200, 250);
  EXPECT_LT(qGray(echo->image().pixel(int(stern.x()), int(std::lround(stern.y())))), 128);
  const QPointF empty = echo->toPixels(450, 30);
  EXPECT_EQ(echo->image().pixel(int(empty.x()), int(empty.y())), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace sondrex::test
