// Text in the show's own 8x8 font (the bytes load_bios_font hands the show:
// codes 0-127, eight rows each, bit 7 leftmost), drawn onto a canvas at any
// whole-number scale with sharp pixels. Each colour gets a strip of all 128
// glyphs once; a line of text is then one image copy per character.
(function (root) {
  'use strict';

  class GlyphText {
    constructor(font) {
      this.font = font;
      this.strips = new Map();
    }

    strip(colour) {
      let strip = this.strips.get(colour);
      if (strip) return strip;
      strip = document.createElement('canvas');
      strip.width = 128 * 8;
      strip.height = 8;
      const context = strip.getContext('2d');
      context.fillStyle = colour;
      for (let code = 0; code < 128; code++) {
        for (let row = 0; row < 8; row++) {
          const bits = this.font[code * 8 + row];
          for (let column = 0; column < 8; column++) {
            if (bits & (0x80 >> column)) context.fillRect(code * 8 + column, row, 1, 1);
          }
        }
      }
      this.strips.set(colour, strip);
      return strip;
    }

    // Draws `text` with its top left corner at (x, y); each font pixel is
    // `scale` canvas pixels. Codes outside the font show as '?'.
    draw(context, text, x, y, scale, colour) {
      const strip = this.strip(colour);
      context.imageSmoothingEnabled = false;
      for (let i = 0; i < text.length; i++) {
        let code = text.charCodeAt(i);
        if (code >= 128) code = 63;
        context.drawImage(strip, code * 8, 0, 8, 8, x + i * 8 * scale, y, 8 * scale, 8 * scale);
      }
    }

    static width(text, scale) {
      return text.length * 8 * scale;
    }
  }

  root.GlyphText = GlyphText;
})(this);
