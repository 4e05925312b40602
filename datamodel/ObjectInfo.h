#pragma once
// Descriptions of the data model's objects: a name, a comment and a change
// event, plus what each kind adds (the default text of a string, the version
// and legal line of a product, the picture of an action). Pictures are held
// through the drawing-object interface alone (graphics/Graphics2D.h, which
// needs none of the graphics library's code). Descriptions own their texts and raise their
// change event whenever something visible changes.
//
// CObjectInfo and its derived classes never return null: an absent text reads
// as "". CProductInfo, like the parameter, curve and surface descriptions,
// returns null for a text that was never given.

#include <memory>

#include "core/CharString.h"
#include "core/Events.h"
#include "core/Ownership.h"
#include "graphics/Graphics2D.h"

namespace Orrin::DataModel {

class IConstObjectInfo {
public:
  virtual const char* GetName() const = 0;
  virtual const char* GetComment() const = 0;
  // Raised, without argument, when the description changes.
  virtual Core::IEventProvider& GetEventProvider() = 0;
  virtual ~IConstObjectInfo() = default;
};

class IObjectInfo : public virtual IConstObjectInfo {
public:
  virtual void SetName(const char* name) = 0;
  virtual void SetComment(const char* comment) = 0;
};

// The plain description: a name and a comment.
class CObjectInfo : public virtual IObjectInfo {
public:
  // A null name gives an empty one; the comment starts empty.
  explicit CObjectInfo(const char* name = nullptr);
  // Copies name and comment; the copy has its own change event without listeners.
  CObjectInfo(const CObjectInfo& other);
  // Copy.
  CObjectInfo& operator=(const CObjectInfo& other);

  // Takes the other's name and comment and raises the change event once.
  virtual void Copy(const IConstObjectInfo& other);

  const char* GetName() const override { return m_name.GetString(); }
  const char* GetComment() const override { return m_comment.GetString(); }
  Core::IEventProvider& GetEventProvider() override { return m_changed; }
  // Both raise the change event every time, also when the text is unchanged.
  void SetName(const char* name) override;
  void SetComment(const char* comment) override;

protected:
  // Stores both texts without an event.
  void StoreTexts(const IConstObjectInfo& other);
  void NotifyChanged() { m_changed.Notify(); }

private:
  Core::CCharString m_name;
  Core::CCharString m_comment;
  Core::CEventProvider m_changed;
};

namespace Objects {

class IConstStringInfo : public virtual IConstObjectInfo {
public:
  virtual const char* GetDefaultText() const = 0;
};

// The description of a string object.
class CStringInfo : public CObjectInfo, public virtual IConstStringInfo {
public:
  CStringInfo() = default;
  // Name and comment of the other; the default text stays empty.
  explicit CStringInfo(const IConstStringInfo& other);
  CStringInfo(const CStringInfo& other) : CStringInfo(static_cast<const IConstStringInfo&>(other)) {}
  // Copy.
  CStringInfo& operator=(const CStringInfo& other);

  using CObjectInfo::Copy;
  // Takes name, comment and default text of the other and raises the change
  // event once.
  void Copy(const IConstStringInfo& other);

  const char* GetDefaultText() const override { return m_defaultText.GetString(); }
  // Raises the change event every time.
  void SetDefaultText(const char* text);

private:
  Core::CCharString m_defaultText;
};

class IConstProductInfo : public virtual IConstObjectInfo {
public:
  virtual const char* GetVersion() const = 0;
  // The legal line.
  virtual const char* GetCopyright() const = 0;
};

// The description of a product: the plug-in itself or a DSP module. Its
// comment holds the product's description (the plug-in keeps its web address
// there).
class CProductInfo : public virtual IConstProductInfo {
public:
  // Texts are copied; null means no text.
  CProductInfo(const char* name, const char* version, const char* copyright, const char* comment);
  explicit CProductInfo(const IConstProductInfo& other);
  // Starts empty, then Copy.
  CProductInfo(const CProductInfo& other);
  // Copy.
  CProductInfo& operator=(const CProductInfo& other);

  // SetComment, SetCopyright, SetName and SetVersion with the other's texts,
  // then one more change event: five events in all.
  void Copy(const IConstProductInfo& other);

  const char* GetName() const override { return m_name.get(); }
  const char* GetVersion() const override { return m_version.get(); }
  const char* GetCopyright() const override { return m_copyright.get(); }
  const char* GetComment() const override { return m_comment.get(); }
  Core::IEventProvider& GetEventProvider() override { return m_changed; }

  // Each replaces its text (null removes it) and raises the change event every
  // time.
  void SetName(const char* name);
  void SetVersion(const char* version);
  void SetCopyright(const char* copyright);
  void SetComment(const char* comment);

private:
  void SetText(std::unique_ptr<char[]>& field, const char* text);

  std::unique_ptr<char[]> m_name;
  std::unique_ptr<char[]> m_version;
  std::unique_ptr<char[]> m_copyright;
  std::unique_ptr<char[]> m_comment;
  Core::CEventProvider m_changed;
};

// The description of an action: a name, a comment and a picture (a drawing
// object, for buttons and menus).
class IConstActionInfo : public virtual IConstObjectInfo {
public:
  // Null without one.
  virtual const Graphics::I2DGraphics* GetGraphics() const = 0;
};

class IActionInfo : public virtual IConstActionInfo, public virtual IObjectInfo {
public:
  // Holds the picture (null: none), deleting it at the end when owned; a
  // picture held before is deleted when it was owned. No change event.
  virtual void SetGraphics(const Graphics::I2DGraphics* graphics, bool owned) = 0;
};

class CActionInfo : public CObjectInfo, public virtual IActionInfo {
public:
  CActionInfo() = default;

  const Graphics::I2DGraphics* GetGraphics() const override { return m_graphics.GetObject(); }
  void SetGraphics(const Graphics::I2DGraphics* graphics, bool owned) override { m_graphics.Set(graphics, owned); }

private:
  Core::TOwnership<const Graphics::I2DGraphics> m_graphics;
};

} // namespace Objects
} // namespace Orrin::DataModel
