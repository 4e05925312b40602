#pragma once
// The listing of a skin model's objects that the command-line tools print: one
// line per object, sorted by name, with its kind, its value, and whether the
// model saves it (persistent) and offers it to other models (exposed); and the
// timer provider of the models the tools load to look at.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "SkinEngine/SkinModel.h"
#include "core/DynamicObject.h"
#include "core/NumberText.h"
#include "core/TextEncoding.h"
#include "core/ThreadInvoker.h"
#include "datamodel/Action.h"
#include "datamodel/CaptureObjectKinds.h"
#include "datamodel/Collection.h"

namespace OrrinTools {

// Text from outside (names, file text) with its control bytes and invalid
// bytes written as \xHH (Orrin::Core::EscapeControlBytes); with
// keepLineFeeds its lines stay lines.
inline void WriteText(std::FILE* stream, const char* text, bool keepLineFeeds = false) {
  std::fputs(Orrin::Core::EscapeControlBytes(text, keepLineFeeds).c_str(), stream);
}

// One object of a model: its kind and its value as text.
inline void DescribeObject(Orrin::Runtime::IDynamicObject& object, std::string& kind, std::string& value) {
  namespace Objects = Orrin::DataModel::Objects;
  using Orrin::Runtime::QueryInterface;
  char number[64];
  if (auto* param = QueryInterface<Objects::IConstCaptureParam>(object)) {
    kind = QueryInterface<Objects::ICaptureParam>(object) ? "param" : "read-only param";
    Orrin::Core::FormatClassic(number, sizeof number, "%g", static_cast<double>(param->GetValue()));
    value = number;
  } else if (QueryInterface<Objects::IConstCaptureCurve>(object)) {
    kind = QueryInterface<Objects::ICaptureCurve>(object) ? "curve" : "read-only curve";
    value = "-";
  } else if (QueryInterface<Objects::IConstCaptureSurface>(object)) {
    kind = QueryInterface<Objects::ICaptureSurface>(object) ? "surface" : "read-only surface";
    value = "-";
  } else if (auto* string = QueryInterface<Objects::IConstCaptureString>(object)) {
    kind = QueryInterface<Objects::ICaptureString>(object) ? "string" : "read-only string";
    value = std::string("\"") + (string->GetValue() ? string->GetValue() : "") + "\"";
  } else if (QueryInterface<Objects::IConstAction>(object)) {
    kind = "action";
    value = "-";
  } else if (auto* collection = QueryInterface<Orrin::DataModel::IConstCollection>(object)) {
    kind = QueryInterface<Orrin::DataModel::ICollection>(object) ? "collection" : "read-only collection";
    value = std::to_string(collection->GetCount());
  } else if (auto* refresh = QueryInterface<Orrin::Core::IRefreshTime>(object)) {
    kind = "refresh time";
    value = std::to_string(refresh->GetRefreshTime()) + " ms";
  } else {
    kind = "object";
    value = "-";
  }
}

// Prints the objects of a dictionary of the model, one a line, sorted by id,
// each id behind prefix.
inline void PrintObjects(std::FILE* stream, Orrin::SkinEngine::ISkinModel& model,
                         Orrin::SkinEngine::ISkinDynamicObjectsDictionary& objects, const std::string& prefix = "") {
  std::vector<std::string> ids;
  const auto it = objects.GetIds();
  for (it->First(); !it->IsEnd(); it->Next())
    ids.emplace_back(it->GetCurrent());
  std::sort(ids.begin(), ids.end());
  for (const std::string& id : ids) {
    Orrin::Runtime::IDynamicObject* object = objects.Get(id.c_str());
    if (!object)
      continue;
    std::string kind, value;
    DescribeObject(*object, kind, value);
    WriteText(stream, prefix.c_str());
    WriteText(stream, id.c_str());
    std::fprintf(stream, "\t%s\t", kind.c_str());
    WriteText(stream, value.c_str());
    std::fprintf(stream, "\t%s\t%s\n", model.GetPersistentObjects().Get(id.c_str()) ? "persistent" : "-",
                 model.GetExposedObjects().Get(id.c_str()) ? "exposed" : "-");
  }
}

// The header of the listing's columns.
inline void PrintObjectsHeader(std::FILE* stream) { std::fputs("id\tkind\tvalue\tpersistence\texposure\n", stream); }

// A timer provider that never ticks: the tools load models to look at them,
// they do not run them.
class CIdleTimerProvider : public Orrin::System::ITimerProvider {
public:
  void AddTimer(int, Orrin::Core::ICommand*) override {}
  void RemoveTimer(Orrin::Core::ICommand*& command, bool destroy) override {
    if (destroy) {
      delete command;
      command = nullptr;
    }
  }
};

} // namespace OrrinTools
