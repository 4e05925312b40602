/*
 * Keeps font descriptions, turns them into the graphics layer's font handles and shares those
 * handles between users. A description raises its change event when a field changes; for CFont and
 * CSharedFont this marks the handle stale, and the next GetHandle makes or acquires a new one.
 * CFont owns its handle and deletes it, while CSharedFont borrows one from CFontManager, which
 * counts the users of each description. An acquisition must be given back under the description it
 * was made with.
 */
#include "graphics/Font.h"

#include <cmath>
#include <cstring>

#include "platform/graphics/Gdi.h"

namespace Orrin::Graphics {

namespace Gdi = Platform;

// ---- CFontDescription ----

CFontDescription::CFontDescription(const CFontDescription& other)
    : IFontDescription(), m_faceName(other.m_faceName), m_width(other.m_width), m_height(other.m_height),
      m_quality(other.m_quality), m_weight(other.m_weight), m_italic(other.m_italic),
      m_underline(other.m_underline), m_strikeOut(other.m_strikeOut), m_angle(other.m_angle) {}

CFontDescription::CFontDescription(const IFontDescription& other) { Assign(other); }

CFontDescription& CFontDescription::operator=(const CFontDescription& other) {
  Assign(other);
  return *this;
}

// The cast picks the interface overload; without it the call would come back to this one without
// end.
void CFontDescription::Assign(const CFontDescription& other) { Assign(static_cast<const IFontDescription&>(other)); }

void CFontDescription::Assign(const IFontDescription& other) {
  // Covers assignment to itself. When something differs, the fields are all written before the one
  // notification, so a listener sees the complete new description.
  if (IsEqual(*this, other))
    return;
  // The name first into a copy: other may be this description's own text.
  const Core::CCharString name(other.GetFaceName());
  m_faceName = name;
  m_width = other.GetWidth();
  m_height = other.GetHeight();
  m_quality = other.GetQuality();
  m_weight = other.GetWeight();
  m_italic = other.GetItalic();
  m_underline = other.GetUnderline();
  m_strikeOut = other.GetStrikeOut();
  m_angle = other.GetAngle();
  m_changed.Notify();
}

void CFontDescription::Reset() { Assign(CFontDescription()); }

template <class T>
void CFontDescription::Store(T& field, T value) {
  if (field == value)
    return;
  field = value;
  m_changed.Notify();
}

void CFontDescription::SetFaceName(const char* name) {
  if (m_faceName == name)
    return;
  // Copied first because name may point into m_faceName itself, as when GetFaceName() is passed
  // back shifted by one character.
  const Core::CCharString copy(name);
  m_faceName = copy;
  m_changed.Notify();
}

void CFontDescription::SetWidth(int width) { Store(m_width, width); }
void CFontDescription::SetHeight(int height) { Store(m_height, height); }
void CFontDescription::SetQuality(int quality) { Store(m_quality, quality); }
void CFontDescription::SetWeight(int weight) { Store(m_weight, weight); }
void CFontDescription::SetItalic(bool italic) { Store(m_italic, italic); }
void CFontDescription::SetUnderline(bool underline) { Store(m_underline, underline); }
void CFontDescription::SetStrikeOut(bool strikeOut) { Store(m_strikeOut, strikeOut); }
void CFontDescription::SetAngle(float angle) { Store(m_angle, angle); }

bool CFontDescription::IsEqual(const IFontDescription& a, const IFontDescription& b) {
  return std::strcmp(a.GetFaceName(), b.GetFaceName()) == 0 && a.GetWidth() == b.GetWidth() &&
         a.GetHeight() == b.GetHeight() && a.GetQuality() == b.GetQuality() && a.GetWeight() == b.GetWeight() &&
         a.GetItalic() == b.GetItalic() && a.GetUnderline() == b.GetUnderline() &&
         a.GetStrikeOut() == b.GetStrikeOut() && a.GetAngle() == b.GetAngle();
}

// Only the face name enters, so descriptions differing in height alone share a hash. The sum wraps
// at 32 bits: Ab gives 65 * 5 + 98 = 423. The signed char cast gives bytes above 127 the same
// value whether plain char is signed or not.
std::uint32_t HashFontDescription(const IFontDescription& description) {
  std::uint32_t h = 0;
  for (const char* c = description.GetFaceName(); *c; ++c)
    h = h * 5 + std::uint32_t(std::int32_t(static_cast<signed char>(*c)));
  return h;
}

// ---- The layer's font records ----

namespace {

// The angle in tenths of a degree, rounded half up, then truncated toward
// zero (-90 gives -899). An angle whose tenths are beyond an int turns by its
// remainder of whole turns (1e9 degrees as 280); one that is no number is 0.
int ToEscapement(float angle) {
  if (!std::isfinite(angle))
    return 0;
  double tenths = angle * 10 + 0.5;
  // The bounds are those whose truncation still fits an int. 1e9 degrees fails them; its remainder
  // 280 gives 2800.5, so 2800.
  if (!(tenths > -2147483649.0 && tenths < 2147483648.0))
    tenths = std::fmod(double(angle), 360.0) * 10 + 0.5;
  return int(tenths);
}

} // namespace

Gdi::HFONT CreateFontHandle(const IFontDescription& description) {
  Gdi::SLogFont font;
  font.height = description.GetHeight();
  font.width = description.GetWidth();
  font.weight = description.GetWeight();
  const int escapement = ToEscapement(description.GetAngle());
  font.escapement = escapement;
  font.orientation = escapement;
  font.italic = description.GetItalic() ? 1 : 0;
  font.underline = description.GetUnderline() ? 1 : 0;
  font.strikeOut = description.GetStrikeOut() ? 1 : 0;
  switch (description.GetQuality()) {
  case kFontQualityAntialiased:
    font.quality = Gdi::kAntialiasedQuality;
    break;
  case kFontQualityClearType:
    font.quality = Gdi::kClearTypeQuality;
    break;
  case kFontQualityNotAntialiased:
    font.quality = Gdi::kNonAntialiasedQuality;
    break;
  default:
    font.quality = Gdi::kDefaultQuality;
    break;
  }
  font.outPrecision = Gdi::kOutStringPrecis;
  font.clipPrecision = Gdi::kClipStrokePrecis;
  // A name longer than the field is cut before a whole character.
  const char* name = description.GetFaceName();
  std::size_t length = strnlen(name, Gdi::kLfFaceSize);
  // Reaching the field's size leaves no room for the terminator. name[length] is then the first
  // byte dropped; while it is a UTF-8 continuation byte, the cut lies inside a character and moves
  // back. A cut between C3 and A9 sees A9, steps once and drops C3 as well.
  if (length == std::size_t(Gdi::kLfFaceSize)) {
    length = Gdi::kLfFaceSize - 1;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
      --length;
  }
  std::memcpy(font.faceName, name, length);
  font.faceName[length] = '\0';
  return Gdi::CreateFontIndirect(&font);
}

bool ReadFontDescription(Gdi::HFONT handle, IFontDescription& description) {
  Gdi::SLogFont font;
  if (!handle || !Gdi::GetObject(handle, font))
    return false;
  // One zeroed byte more than the field, so a name filling all of it still ends.
  char name[Gdi::kLfFaceSize + 1] = {};
  std::memcpy(name, font.faceName, Gdi::kLfFaceSize);
  description.SetFaceName(name);
  description.SetWidth(font.width);
  description.SetHeight(font.height);
  switch (font.quality) {
  case Gdi::kNonAntialiasedQuality:
    description.SetQuality(kFontQualityNotAntialiased);
    break;
  case Gdi::kAntialiasedQuality:
    description.SetQuality(kFontQualityAntialiased);
    break;
  case Gdi::kClearTypeQuality:
    description.SetQuality(kFontQualityClearType);
    break;
  default:
    description.SetQuality(kFontQualityDefault);
    break;
  }
  description.SetWeight(font.weight);
  description.SetItalic(font.italic == 1);
  description.SetUnderline(font.underline == 1);
  description.SetStrikeOut(font.strikeOut == 1);
  description.SetAngle(float(font.escapement * 0.1));
  return true;
}

// ---- CFont ----

CFont::CFont(const CFont& other) : IFontDescription(), IFont(), CFontDescription(other) {
  // Only the description is copied from other. The copy makes a handle of its own, so the two do
  // not delete the same one.
  GetChangedEventProvider().AddListener(m_changedCommand);
}

CFont::CFont(const IFontDescription& description) : CFontDescription(description) {
  GetChangedEventProvider().AddListener(m_changedCommand);
}

CFont::CFont(Gdi::HFONT font) {
  GetChangedEventProvider().AddListener(m_changedCommand);
  SetHandle(font);
}

CFont& CFont::operator=(const CFont& other) {
  Assign(other);
  return *this;
}

CFont::~CFont() {
  GetChangedEventProvider().RemoveListener(&m_changedCommand);
  DeleteHandle();
}

void CFont::Assign(const CFont& other) { CFontDescription::Assign(other); }

void CFont::DeleteHandle() {
  if (m_handle)
    Gdi::DeleteObject(m_handle);
  m_handle = nullptr;
}

void CFont::SetHandle(Gdi::HFONT font) {
  // Setting the handle already held must not delete it; it is only read again.
  if (font != m_handle)
    DeleteHandle();
  m_handle = font;
  // A handle that cannot be read is still kept, with the default description. The dirty mark is
  // cleared last: left set, it would make the next GetHandle delete the handle just given and
  // build another.
  if (!font || !ReadFontDescription(font, *this))
    Reset();
  // The changes read raised the change event.
  m_dirty = false;
}

Gdi::HFONT CFont::DetachHandle() {
  // Brings a stale handle up to date first, so the caller receives one that fits the description,
  // and from then on owns it.
  const Gdi::HFONT handle = GetHandle();
  m_handle = nullptr;
  // The next GetHandle makes a new handle.
  m_dirty = true;
  return handle;
}

IFont* CFont::Clone() const { return new CFont(*this); }

Gdi::HFONT CFont::GetHandle() { return static_cast<const CFont*>(this)->GetHandle(); }

Gdi::HFONT CFont::GetHandle() const {
  // Several changes in a row cost one new handle. The old one is deleted here, so a handle fetched
  // earlier must not be used once GetHandle is called after a change.
  if (m_dirty) {
    const_cast<CFont*>(this)->DeleteHandle();
    m_handle = CreateFontHandle(*this);
    m_dirty = false;
  }
  return m_handle;
}

// ---- CSharedFont ----

CSharedFont::CSharedFont(const IFontDescription& description, CFontManager& manager)
    : CFontDescription(description), m_manager(&manager) {
  GetChangedEventProvider().AddListener(m_changedCommand);
}

CSharedFont::CSharedFont(CFontManager& manager) : m_manager(&manager) {
  GetChangedEventProvider().AddListener(m_changedCommand);
}

CSharedFont::CSharedFont(const CSharedFont& other)
    : IFontDescription(), IFont(), CFontDescription(other), m_manager(other.m_manager) {
  // Neither the handle nor the acquisition of other is copied; the copy takes a use of its own in
  // the manager.
  GetChangedEventProvider().AddListener(m_changedCommand);
}

CSharedFont& CSharedFont::operator=(const CSharedFont& other) {
  Assign(other);
  return *this;
}

CSharedFont::~CSharedFont() {
  GetChangedEventProvider().RemoveListener(&m_changedCommand);
  GiveBack();
}

void CSharedFont::Assign(const CSharedFont& other) { CFontDescription::Assign(other); }

// The manager finds entries by description. After acquiring at height 12 and changing to 16, a
// release under 16 would miss the entry or lower the count of another.
void CSharedFont::GiveBack() const {
  if (!m_acquired)
    return;
  // The entry acquired, whatever the description has become since.
  m_manager->ReleaseFont(m_acquiredDescription);
  m_acquired = false;
  m_handle = nullptr;
}

IFont* CSharedFont::Clone() const { return new CSharedFont(*this); }

Gdi::HFONT CSharedFont::GetHandle() { return static_cast<const CSharedFont*>(this)->GetHandle(); }

Gdi::HFONT CSharedFont::GetHandle() const {
  if (m_dirty) {
    // Given back before the new one is acquired: a sole user whose description was changed and
    // changed back has its entry dropped and made anew.
    GiveBack();
    m_handle = m_manager->AcquireFont(*this);
    m_acquiredDescription.Assign(static_cast<const IFontDescription&>(*this));
    m_acquired = true;
    m_dirty = false;
  }
  return m_handle;
}

// ---- CFontManager ----

CFontManager::~CFontManager() {
  // The handles go with the manager, however many users are left.
  for (auto& entry : m_fonts) {
    CFontHandle* holder = entry.second;
    // The count is read once, since the holder may be gone after its last Release.
    for (int users = holder->GetUseCount(); users > 0; --users)
      holder->Release();
  }
  m_fonts.clear();
}

CFontManager& CFontManager::GetInstance() {
  static CFontManager manager;
  return manager;
}

Gdi::HFONT CFontManager::AcquireFont(const IFontDescription& description) {
  const CFontDescription key(description);
  const auto found = m_fonts.find(key);
  if (found != m_fonts.end()) {
    found->second->AddRef();
    return found->second->GetPayload();
  }
  // DetachHandle takes the handle out of the temporary font, whose destructor would otherwise
  // delete it.
  CFont font(description);
  const Gdi::HFONT handle = font.DetachHandle();
  m_fonts.emplace(key, new CFontHandle(handle));
  return handle;
}

void CFontManager::ReleaseFont(const IFontDescription& description) {
  // A description of ours is looked up as it is: giving a font back (from a
  // destructor) needs no copy, and so no memory.
  const auto* own = dynamic_cast<const CFontDescription*>(&description);
  const auto found = own ? m_fonts.find(*own) : m_fonts.find(CFontDescription(description));
  if (found == m_fonts.end())
    return;
  CFontHandle* holder = found->second;
  // Asked before Release, which may destroy the holder; the entry goes first, so the map keeps no
  // dead pointer. With two users, the first release lowers the count to 1 and the second removes
  // the entry.
  if (holder->GetUseCount() == 1)
    m_fonts.erase(found);
  holder->Release();
}

int CFontManager::GetUsersCount(const IFontDescription& description) const {
  const auto found = m_fonts.find(CFontDescription(description));
  return found == m_fonts.end() ? 0 : found->second->GetUseCount();
}

// ---- The default GUI font ----

namespace {

// The description of the layer's stock GUI font.
CFontDescription StockGUIFontDescription() {
  // Holds the stock handle only to read its fields; the description below copies the fields and
  // not the handle.
  CFont stock(static_cast<Gdi::HFONT>(Gdi::GetStockObject(Gdi::kDefaultGuiFont)));
  CFontDescription description(stock);
  // The stock font belongs to the layer.
  stock.DetachHandle();
  return description;
}

CSharedFont& DefaultGUIFont() {
  // The manager is made first, so it outlives the font.
  CFontManager& manager = CFontManager::GetInstance();
  static CSharedFont font(StockGUIFontDescription(), manager);
  // Acquired once: the manager keeps the entry while the font lives.
  static const bool acquired = font.GetHandle() != nullptr || true;
  (void)acquired;
  return font;
}

} // namespace

// A Clone of this font is another CSharedFont, which uses the same manager entry as long as its
// description is unchanged.
const IFont& GetDefaultGUIFont() { return DefaultGUIFont(); }

const IFontDescription& GetDefaultGUIFontDescription() { return DefaultGUIFont(); }

} // namespace Orrin::Graphics
