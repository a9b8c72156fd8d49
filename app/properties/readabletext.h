#pragma once

class QColor;
class QWidget;

namespace app {

// Contrast of colours as the Web Content Accessibility Guidelines measure
// it: from 1 (none) to 21 (black on white).
[[nodiscard]] double RelativeLuminance(const QColor &colour);
[[nodiscard]] double Contrast(const QColor &a, const QColor &b);

// What text of normal size needs to be read with ease.
inline constexpr double kReadableContrast = 4.5;

// A text colour the form chose, where it reads on `background`. Where it does
// not (a dark colour scheme behind a dark blue), the colour of the same hue
// and saturation that is nearest to it and reads: lighter on a dark
// background, darker on a light one; white or black where not even they do.
[[nodiscard]] QColor ReadableOn(const QColor &chosen, const QColor &background);

// Text colours that the form sets on a control (WindowText, Text or
// ButtonText, in any colour group) stay as chosen where they read on what
// they are painted on, and are made readable (ReadableOn) where the colour
// scheme does not let them; again whenever the palette changes.
void KeepTextReadable(QWidget &control);

} // namespace app
