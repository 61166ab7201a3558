#include "timecode_settings.h"

#include "fonts/font_calls.h"
#include "timecode_atoms.h"

namespace zelkqt::standin {

void ReadTimeCodeSettings(const ContainerAtom& gmhd, MediaState& media) {
  if (media.type != TimeCodeMediaType) return;
  // Files keep no flag for showing the time code; a time code track is
  // shown exactly when it is enabled, so that is what the flag says.
  if (media.track != nullptr && media.track->enabled) media.timeCodeFlags |= tcdfShowTimeCode;
  auto* tmcd = gmhd.Get<ContainerAtom>(FourCC("tmcd"));
  auto* tcmi = tmcd ? tmcd->Get<TcmiAtom>(FourCC("tcmi")) : nullptr;
  if (tcmi == nullptr) return;
  // The name says which font; its number in the file may be another
  // system's.
  int16_t byName = FontNumber(tcmi->fontName);
  TCTextOptions& o = media.timeCodeText;
  o.txFont = tcmi->fontName.empty() || (byName == kSystemFontNumber && tcmi->fontName != "System")
                 ? tcmi->textFont
                 : byName;
  o.txFace = tcmi->textFace;
  o.txSize = tcmi->textSize;
  o.foreColor = tcmi->textColor;
  o.backColor = tcmi->backColor;
}

AtomPtr TimeCodeSettingsAtom(const MediaState& media) {
  auto tcmi = std::make_unique<TcmiAtom>();
  const TCTextOptions& o = media.timeCodeText;
  tcmi->textFont = o.txFont;
  tcmi->textFace = o.txFace;
  tcmi->textSize = o.txSize;
  tcmi->textColor = o.foreColor;
  tcmi->backColor = o.backColor;
  tcmi->fontName = FontName(o.txFont);
  auto tmcd = std::make_unique<ContainerAtom>(FourCC("tmcd"));
  tmcd->Add(std::move(tcmi));
  return tmcd;
}

}  // namespace zelkqt::standin
