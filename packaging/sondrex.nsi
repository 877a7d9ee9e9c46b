; The installer of one Windows build of sondrex. tools/windows_installer.sh
; runs makensis with:
;   BITS     32 or 64
;   VERSION  the program's version
;   OUTFILE  the installer to write
;   FILES    an include of File lines for the whole dist folder
;   REMOVE   an include of Delete/RMDir lines for the same files
; Both lists are made from the dist folder at each build, so the installer
; always holds exactly what the build ships.
!if ${BITS} == 64
  ; A 64-bit installer: it writes the 64-bit Program Files and registry, and
  ; a 32-bit Windows refuses to start it at all.
  Target amd64-unicode
!else
  Unicode true
!endif
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "LogicLib.nsh"

!define PRODUCT "sondrex (${BITS}-bit)"
; The two builds install side by side: each has its own folder, key and menu.
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\sondrex-${BITS}bit"
!define MENU "$SMPROGRAMS\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
!if ${BITS} == 64
  InstallDir "$PROGRAMFILES64\sondrex"
!else
  InstallDir "$PROGRAMFILES32\sondrex"
!endif
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext all
!if ${BITS} == 64
  SetRegView 64
!endif
  ; An earlier install is upgraded where it stands.
  ReadRegStr $0 HKLM "${KEY}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext all
!if ${BITS} == 64
  SetRegView 64
!endif
FunctionEnd

Section "sondrex"
  ; The earlier version's own uninstaller removes exactly its files first, so
  ; nothing it shipped and this one does not is left behind; the user's
  ; settings and outputs are not among them.
  ReadRegStr $0 HKLM "${KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    DetailPrint "Removing the earlier version in $0"
    ExecWait '"$0\uninstall.exe" /S _?=$0' $1
    Delete "$0\uninstall.exe"
  ${EndIf}

  SetOverwrite on
  !include "${FILES}"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU}"
  CreateShortcut "${MENU}\sondrex.lnk" "$INSTDIR\sondrex.exe" "" "$INSTDIR\sondrex.exe" 0
  CreateShortcut "${MENU}\README.lnk" "$WINDIR\notepad.exe" '"$INSTDIR\README.md"'
  CreateShortcut "${MENU}\Windows notes.lnk" "$WINDIR\notepad.exe" '"$INSTDIR\windows.md"'
  CreateShortcut "${MENU}\Uninstall.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${KEY}" "Publisher" "sondrex"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\sondrex.exe"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Only what was installed: a folder chosen by the user may hold other files.
  !include "${REMOVE}"
  Delete "$INSTDIR\uninstall.exe"

  Delete "${MENU}\sondrex.lnk"
  Delete "${MENU}\README.lnk"
  Delete "${MENU}\Windows notes.lnk"
  Delete "${MENU}\Uninstall.lnk"
  RMDir "${MENU}"
  DeleteRegKey HKLM "${KEY}"

  ; The settings are the user's: kept unless the user says otherwise (and
  ; always kept by a silent uninstall, as an upgrade runs it).
  SetShellVarContext current
  ${If} ${FileExists} "$APPDATA\sondrex\sondrex.ini"
  ${OrIf} ${FileExists} "$INSTDIR\sondrex.ini"
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "Remove your sondrex settings as well (sondrex.ini)?" /SD IDNO IDNO keep
    Delete "$APPDATA\sondrex\sondrex.ini"
    Delete "$APPDATA\sondrex\sondrex.txt"
    RMDir "$APPDATA\sondrex"
    Delete "$INSTDIR\sondrex.ini"
    Delete "$INSTDIR\sondrex.txt"
  keep:
  ${EndIf}
  ; Removed only when empty: outputs written into it stay.
  RMDir "$INSTDIR"
SectionEnd
