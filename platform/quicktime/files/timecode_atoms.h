// The time code media's settings in files: the base media header ('gmhd')
// of a time code track holds a 'tmcd' atom with the time code media
// information ('tcmi'), the handler's text options and font name.
#pragma once

#include <cstring>
#include <string>

#include "atoms.h"

namespace zelkqt::standin {

class TcmiAtom : public Atom {
 public:
  TcmiAtom() : Atom(FourCC("tcmi")) {}
  static Status Create(AtomReader& r, AtomPtr* out);
  FullHeader header;
  int16_t textFont = 0, textFace = 0, textSize = 12;
  RGBColor textColor{0, 0, 0};
  RGBColor backColor{0xFFFF, 0xFFFF, 0xFFFF};
  std::string fontName;  // written as a length-prefixed string
  bool operator==(const TcmiAtom& o) const {
    return header == o.header && textFont == o.textFont && textFace == o.textFace &&
           textSize == o.textSize && std::memcmp(&textColor, &o.textColor, sizeof textColor) == 0 &&
           std::memcmp(&backColor, &o.backColor, sizeof backColor) == 0 && fontName == o.fontName;
  }

 protected:
  void WritePayload(AtomWriter& w) const override;
};

}  // namespace zelkqt::standin
