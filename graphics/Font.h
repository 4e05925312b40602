#pragma once
// Fonts: a description of nine properties (face name, width, height, quality,
// weight, italic, underline, strike-out, angle) that raises a change event
// when a property changes, and font objects that make a handle of the
// device-context layer from it, again after each change. CFont owns its
// handle; CSharedFont borrows one from the process-wide font manager, which
// keeps one handle per distinct description and counts its users, so that the
// many widgets of a skin that use one font share one handle.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <unordered_map>

#include "core/CharString.h"
#include "core/Commands.h"
#include "core/Events.h"
#include "graphics/SharedGdiHandle.h"
#include "platform/graphics/GdiTypes.h"

namespace Orrin::Graphics {

// Quality codes of a font description.
inline constexpr int kFontQualityDefault = 0;
inline constexpr int kFontQualityAntialiased = 1;
inline constexpr int kFontQualityClearType = 2;
inline constexpr int kFontQualityNotAntialiased = 3;

class IFontDescription {
public:
  // The family name; "" lets the layer choose.
  virtual void SetFaceName(const char* name) = 0;
  virtual const char* GetFaceName() const = 0;
  // The average character width in pixels; 0 keeps the natural width.
  virtual void SetWidth(int width) = 0;
  virtual int GetWidth() const = 0;
  // Negative: the character height in pixels; positive: the cell height.
  virtual void SetHeight(int height) = 0;
  virtual int GetHeight() const = 0;
  // One of the kFontQuality codes.
  virtual void SetQuality(int quality) = 0;
  virtual int GetQuality() const = 0;
  // 400 normal, 700 bold.
  virtual void SetWeight(int weight) = 0;
  virtual int GetWeight() const = 0;
  virtual void SetItalic(bool italic) = 0;
  virtual bool GetItalic() const = 0;
  virtual void SetUnderline(bool underline) = 0;
  virtual bool GetUnderline() const = 0;
  virtual void SetStrikeOut(bool strikeOut) = 0;
  virtual bool GetStrikeOut() const = 0;
  // The base line's angle in degrees, counter-clockwise.
  virtual void SetAngle(float angle) = 0;
  virtual float GetAngle() const = 0;
  virtual ~IFontDescription() = default;
};

class IFont : public virtual IFontDescription {
public:
  // A new font of the same description, owned by the caller.
  virtual IFont* Clone() const = 0;
  // The font's handle, made from the description when needed; null when it
  // cannot be made.
  virtual Platform::HFONT GetHandle() = 0;
  virtual Platform::HFONT GetHandle() const = 0;
};

// The description as a value with a change event. Defaults: face "", width 0,
// height 0, quality anti-aliased (1), weight 400, not italic, not underlined,
// not struck out, angle 0.
class CFontDescription : public virtual IFontDescription {
public:
  CFontDescription() = default;
  // Copies the nine properties, not the listeners.
  CFontDescription(const CFontDescription& other);
  // The defaults, then Assign.
  explicit CFontDescription(const IFontDescription& other);
  // Assign.
  CFontDescription& operator=(const CFontDescription& other);

  // Copies all nine properties and raises the change event once, unless the
  // descriptions are equal already (then nothing happens).
  virtual void Assign(const CFontDescription& other);
  virtual void Assign(const IFontDescription& other);
  // Assign of the default description.
  void Reset();

  // Each setter stores a value that differs from the stored one and raises the
  // change event; an equal value (face names byte for byte, angles by ==)
  // changes nothing.
  void SetFaceName(const char* name) override;
  const char* GetFaceName() const override { return m_faceName.GetString(); }
  void SetWidth(int width) override;
  int GetWidth() const override { return m_width; }
  void SetHeight(int height) override;
  int GetHeight() const override { return m_height; }
  void SetQuality(int quality) override;
  int GetQuality() const override { return m_quality; }
  void SetWeight(int weight) override;
  int GetWeight() const override { return m_weight; }
  void SetItalic(bool italic) override;
  bool GetItalic() const override { return m_italic; }
  void SetUnderline(bool underline) override;
  bool GetUnderline() const override { return m_underline; }
  void SetStrikeOut(bool strikeOut) override;
  bool GetStrikeOut() const override { return m_strikeOut; }
  void SetAngle(float angle) override;
  float GetAngle() const override { return m_angle; }

  // Raised, without argument, when a property changes.
  Core::IEventProvider& GetChangedEventProvider() { return m_changed; }

  // All nine properties equal: face names byte for byte (letter case
  // counts), angles as floats, the rest exactly.
  static bool IsEqual(const IFontDescription& a, const IFontDescription& b);

private:
  template <class T>
  void Store(T& field, T value);

  Core::CCharString m_faceName;
  int m_width = 0;
  int m_height = 0;
  int m_quality = kFontQualityAntialiased;
  int m_weight = 400;
  bool m_italic = false;
  bool m_underline = false;
  bool m_strikeOut = false;
  float m_angle = 0;
  Core::CEventProvider m_changed;
};

// h = h * 5 + c over the bytes of the face name (as signed chars), 32 bits
// wrapping; the other properties do not enter the hash.
std::uint32_t HashFontDescription(const IFontDescription& description);

// A new handle of the layer for the description; null when it cannot be made.
// The angle becomes the escapement in tenths of a degree (rounded half up,
// then truncated toward zero); an angle whose tenths lie beyond an int turns
// by its remainder of whole turns (1e9 degrees as 280), infinite angles and
// NaN as 0. The face name keeps at most 31 bytes.
Platform::HFONT CreateFontHandle(const IFontDescription& description);
// Reads the description of a handle into the description, through its
// setters; false (and nothing read) when the handle is not a font.
bool ReadFontDescription(Platform::HFONT font, IFontDescription& description);

// A font that owns its handle, made on the first GetHandle after
// construction or after a change of the description.
class CFont : public CFontDescription, public virtual IFont {
public:
  // A copy of the description; no handle yet.
  CFont(const CFont& other);
  explicit CFont(const IFontDescription& description = CFontDescription());
  // Adopts the handle and reads its description from it (a null handle: the
  // default description).
  explicit CFont(Platform::HFONT font);
  CFont& operator=(const CFont& other);
  ~CFont() override;

  using CFontDescription::Assign;
  // Copies the other font's description.
  virtual void Assign(const CFont& other);
  // Deletes the handle held, adopts the given one and reads the description
  // from it (null: the default description).
  virtual void SetHandle(Platform::HFONT font);
  // The handle (made when needed), which the caller then owns; the font
  // forgets it.
  virtual Platform::HFONT DetachHandle();

  IFont* Clone() const override;
  Platform::HFONT GetHandle() override;
  Platform::HFONT GetHandle() const override;

private:
  void OnChanged() { m_dirty = true; }
  void DeleteHandle();

  mutable Platform::HFONT m_handle = nullptr;
  mutable bool m_dirty = true;
  Core::TCommand<CFont> m_changedCommand{this, &CFont::OnChanged};
};

class CFontManager;

// A font whose handle belongs to a font manager: the handle is acquired for
// the description on the first GetHandle after construction or a change, and
// given back with the description it was acquired with.
class CSharedFont : public CFontDescription, public virtual IFont {
public:
  CSharedFont(const IFontDescription& description, CFontManager& manager);
  // The default description.
  explicit CSharedFont(CFontManager& manager);
  // The description and the manager; no handle yet.
  CSharedFont(const CSharedFont& other);
  // Copies the description (the manager stays).
  CSharedFont& operator=(const CSharedFont& other);
  ~CSharedFont() override;

  using CFontDescription::Assign;
  virtual void Assign(const CSharedFont& other);

  IFont* Clone() const override;
  Platform::HFONT GetHandle() override;
  Platform::HFONT GetHandle() const override;

  CFontManager& GetManager() const { return *m_manager; }

private:
  void OnChanged() { m_dirty = true; }
  void GiveBack() const;

  CFontManager* m_manager;
  mutable Platform::HFONT m_handle = nullptr;
  mutable bool m_acquired = false;
  // The description the handle held was acquired with.
  mutable CFontDescription m_acquiredDescription;
  mutable bool m_dirty = true;
  Core::TCommand<CSharedFont> m_changedCommand{this, &CSharedFont::OnChanged};
};

// One handle per distinct description, counted by its users. Used on the GUI
// thread only.
class CFontManager {
public:
  CFontManager() = default;
  CFontManager(const CFontManager&) = delete;
  CFontManager& operator=(const CFontManager&) = delete;
  // Deletes the handles still held.
  virtual ~CFontManager();

  // The manager of the process, made on first use.
  static CFontManager& GetInstance();

  // The handle of the description (made on its first acquisition; null when
  // it cannot be made, which is kept and counted like any handle); one more
  // user.
  virtual Platform::HFONT AcquireFont(const IFontDescription& description);
  // One user less of the description's handle; the last one deletes it.
  // Nothing for a description that is not held.
  virtual void ReleaseFont(const IFontDescription& description);

  // How many descriptions have a handle, and how many users one has (0 when
  // it has none).
  int GetFontsCount() const { return int(m_fonts.size()); }
  int GetUsersCount(const IFontDescription& description) const;

private:
  using CFontHandle = TSharedGdiHandle<Platform::HFONT>;
  // The face name's hash mixed with the sizes, weight and quality, so that
  // one family at thousands of sizes (as a skin may name them) spreads over
  // the map rather than sharing one bucket. (The angle stays out: floats
  // equal as numbers may differ in their bits.)
  struct CHash {
    std::size_t operator()(const CFontDescription& d) const {
      std::size_t h = HashFontDescription(d);
      for (const int value : {d.GetHeight(), d.GetWidth(), d.GetWeight(), d.GetQuality()})
        h = h * 1000003u ^ std::size_t(unsigned(value));
      return h;
    }
  };
  struct CEqual {
    bool operator()(const CFontDescription& a, const CFontDescription& b) const {
      return CFontDescription::IsEqual(a, b);
    }
  };

  std::unordered_map<CFontDescription, CFontHandle*, CHash, CEqual> m_fonts;
};

// The system's default GUI font, a shared font made once from the layer's
// stock font; it keeps its handle in the manager while the process lives.
// Callers that keep a font take a Clone.
const IFont& GetDefaultGUIFont();
const IFontDescription& GetDefaultGUIFontDescription();

} // namespace Orrin::Graphics
