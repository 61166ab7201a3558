/*
 * Reads and writes the payload of the 'tcmi' atom, with both directions keeping the same field
 * order. Everything through the two colors is required, while the font name may be missing.
 */
#include "timecode_atoms.h"

namespace zelkqt::standin {
namespace {

bool ReadColor(AtomReader& r, RGBColor* c) {
  return r.U16(&c->red) && r.U16(&c->green) && r.U16(&c->blue);
}
void WriteColor(AtomWriter& w, const RGBColor& c) {
  w.U16(c.red);
  w.U16(c.green);
  w.U16(c.blue);
}

}  // namespace

// Version 0 alone is accepted, and `*out` is set only on success.
Status TcmiAtom::Create(AtomReader& r, AtomPtr* out) {
  auto a = std::make_unique<TcmiAtom>();
  uint16_t reserved;
  if (!r.U8(&a->header.version) || !r.U24(&a->header.flags) || a->header.version != 0 ||
      !r.I16(&a->textFont) || !r.I16(&a->textFace) || !r.I16(&a->textSize) || !r.U16(&reserved) ||
      !ReadColor(r, &a->textColor) || !ReadColor(r, &a->backColor)) {
    return movieFileCorrupt;
  }
  // The font name is often cut short or missing; what is there is kept.
  uint8_t length = 0;
  Bytes name;
  // A stated length of 20 with 5 bytes remaining takes those 5.
  if (r.U8(&length) && r.Take(std::min<size_t>(length, r.remaining()), &name))
    a->fontName.assign(name.begin(), name.end());
  *out = std::move(a);
  return noErr;
}

void TcmiAtom::WritePayload(AtomWriter& w) const {
  w.U8(header.version);
  w.U24(header.flags);
  w.U16(uint16_t(textFont));
  w.U16(uint16_t(textFace));
  w.U16(uint16_t(textSize));
  w.U16(0);
  WriteColor(w, textColor);
  WriteColor(w, backColor);
  // The length has one byte, so longer names are cut at 255, here and in the bytes that follow.
  w.U8(uint8_t(std::min<size_t>(fontName.size(), 255)));
  w.Put(Bytes(fontName.begin(),
              fontName.begin() + ptrdiff_t(std::min<size_t>(fontName.size(), 255))));
}

}  // namespace zelkqt::standin
