# Reads an image as ImageMagick's "txt:" format lists its pixels and prints
# the colour of the text in it (r,g,b) and how far it stands out from its
# ground (the contrast of the Web Content Accessibility Guidelines, 1 to 21).
# The rightmost column, beside the text, is the ground of each line; the
# colour that stands out most from the ground of its line is the text's (the
# inside of a stroke is painted in the text's colour itself, its edges blend
# into the ground); where it stands out least is what counts.
function linear(c) {
  c /= 255
  return c <= 0.04045 ? c / 12.92 : exp(2.4 * log((c + 0.055) / 1.055))
}
function contrast(a, b) {
  return a > b ? (a + 0.05) / (b + 0.05) : (b + 0.05) / (a + 0.05)
}
/^#/ { next }
{
  split($1, at, "[,:]")
  x = at[1] + 0
  y = at[2] + 0
  match($0, /\([0-9]+,[0-9]+,[0-9]+/)
  split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
  colour[x, y] = c[1] "," c[2] "," c[3]
  luminance[x, y] = 0.2126 * linear(c[1]) + 0.7152 * linear(c[2]) + 0.0722 * linear(c[3])
  if (x > right) right = x
  if (y > bottom) bottom = y
}
END {
  most = 0
  for (y = 0; y <= bottom; y++)
    for (x = 0; x <= right; x++)
      if ((k = contrast(luminance[x, y], luminance[right, y])) > most) {
        most = k
        text = colour[x, y]
      }
  least = most
  for (y = 0; y <= bottom; y++)
    for (x = 0; x <= right; x++)
      if (colour[x, y] == text && (k = contrast(luminance[x, y], luminance[right, y])) < least)
        least = k
  printf "%s %.2f\n", text, least
}
