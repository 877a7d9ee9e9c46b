# awk -f same_numbers.awk A B: exit 0 when the two texts are the same but for
# the last digits of their decimal numbers (equal to 1e-12, relative above 1).
function shape(s) { gsub(/-?[0-9]+\.[0-9]+([eE][-+]?[0-9]+)?/, "#", s); return s }
function numbers(s, out,   n) {
  n = 0
  while (match(s, /-?[0-9]+\.[0-9]+([eE][-+]?[0-9]+)?/)) {
    out[++n] = substr(s, RSTART, RLENGTH) + 0
    s = substr(s, RSTART + RLENGTH)
  }
  return n
}
NR == FNR { line[FNR] = $0; lines = FNR; next }
{
  if (FNR > lines || shape(line[FNR]) != shape($0)) { differ = 1; next }
  n = numbers(line[FNR], x)
  numbers($0, y)
  for (i = 1; i <= n; i++) {
    d = x[i] - y[i]; if (d < 0) d = -d
    m = x[i] < 0 ? -x[i] : x[i]; if (m < 1) m = 1
    if (d > 1e-12 * m) differ = 1
  }
  seen = FNR
}
END { exit differ || seen != lines }
