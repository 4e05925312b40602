#pragma once
// The editor of one plug-in instance as the plug-in core sees it: a GUI object
// that lives as long as the instance, opens its window inside a window of the
// host on request, reaches the instance through a connections record, and
// keeps its own part of the plug-in state (the record "GUI").

#include <cstdint>

#include "core/DataStream.h"
#include "core/Events.h"

namespace Orrin::Audio::Plugin {

class IPluginGUIConnections;

class IPluginGUI : public virtual Serialization::ISerializable {
public:
  // A native window handle of the windowing system (null for none).
  using NativeWindow = void*;

  // The record through which the editor reaches the instance; it copies the
  // record. Null disconnects the editor.
  virtual void SetConnections(const IPluginGUIConnections* connections) = 0;
  // Creates the editor window inside the parent, or moves it there, loading
  // the skin when needed; false for a null parent.
  virtual bool Open(NativeWindow parent) = 0;
  // Destroys the native window only; the editor keeps its state.
  virtual void Close() = 0;
  virtual void Show(bool visible) = 0;
  virtual void SetWindowRect(std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) = 0;
  virtual void GetSize(std::int32_t& width, std::int32_t& height) = 0;
  // Raised when the editor's size changes.
  virtual Core::IEventProvider& GetSizeChangedEventProvider() = 0;
  // Serialize and DeSerialize write and read the record "GUI"; an empty data
  // object reads as the defaults.
  ~IPluginGUI() override = default;
};

} // namespace Orrin::Audio::Plugin
