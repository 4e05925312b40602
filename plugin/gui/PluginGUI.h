#pragma once
// The editor of one plug-in instance as the plug-in core and the host adapter
// see it: a GUI object that lives as long as the instance, opens its window
// inside a window of the host on request, reaches the instance through a
// connections record, and keeps its own part of the plug-in state (the
// record "GUI").
//
// Calling order: SetConnections with the instance's record; then, any number
// of times, Open (with a host window), SetWindowRect, Show(true), later
// Close; Serialize and DeSerialize at any time, open or not. Everything runs
// on the host's GUI thread, which is also the thread of the editor's windows.

#include <cstdint>

#include "core/DataStream.h"
#include "core/Events.h"

namespace Orrin::Audio::Plugin {

class IPluginGUIConnections;

class IPluginGUI : public virtual System::IIdleListener, public virtual Serialization::ISerializable {
public:
  // A native window handle of the window system (null for none).
  using NativeWindow = void*;

  // The record through which the editor reaches the instance; it copies the
  // record. Null disconnects the editor (and closes its windows).
  virtual void SetConnections(const IPluginGUIConnections* connections) = 0;
  // Creates the editor window inside the parent, or moves it there, loading
  // the skin when needed; false for a null parent only.
  virtual bool Open(NativeWindow parent) = 0;
  // Destroys the native windows only; the editor keeps its state.
  virtual void Close() = 0;
  virtual void Show(bool visible) = 0;
  // Places the editor in its parent and sizes it.
  virtual void SetWindowRect(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) = 0;
  // Redraws everything inside the editor's window.
  virtual void Invalidate() = 0;
  // The size of the skin shown (0 x 0 before any).
  virtual void GetSize(std::int32_t& width, std::int32_t& height) = 0;
  // Always "".
  virtual const char* GetTitle() const = 0;
  // The editor's outermost native window; null while closed.
  virtual NativeWindow GetWindowHandle() const = 0;
  // Whether that window shows a skin: not while closed, nor while no skin
  // could be loaded (the window is then blank).
  virtual bool ShowsSkin() const { return GetWindowHandle() != nullptr; }
  // While it shows none: the last message it showed about its skins not
  // loading (the reason included), "" when it knows none.
  virtual const char* GetSkinFailure() const { return ""; }
  // Raised on the editor's thread after its size changed (after the message
  // that changed it was handled).
  virtual Core::IEventProvider& GetSizeChangedEventProvider() = 0;
  // Raised on the editor's thread after a change the host may want to save
  // (an edit in the skin, accepted preset settings).
  virtual Core::IEventProvider& GetChangedEventProvider() = 0;
  virtual float GetOpacity() const = 0;
  virtual Core::IEventProvider& GetOpacityChangedEventProvider() = 0;

  // Serialize and DeSerialize write and read the record "GUI"; an empty data
  // object reads as the defaults.
  ~IPluginGUI() override = default;
};

} // namespace Orrin::Audio::Plugin
