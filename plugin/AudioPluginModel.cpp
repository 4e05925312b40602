#include "plugin/AudioPluginModel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

#include "SkinEngine/ModelFactory.h"
#include "core/MessageLog.h"
#include "core/ModuleFolders.h"
#include "plugin/DataPath.h"
#include "plugin/gui/PluginModelObjects.h"

namespace Orrin::Audio::Plugin {

namespace {

// A step run synchronously on another thread.
template <class Step>
class TStepCommand : public Core::ICommand {
public:
  explicit TStepCommand(Step& step) : m_step(step) {}
  void Execute() override { m_step(); }

private:
  Step& m_step;
};

bool HasErrors(const CoreUtilities::CMemMessageLog& log) {
  return log.GetMessagesCount(Core::IMessageLog::kError) > 0;
}

// The first error of a load's log, as the reason the file did not load.
std::string FirstError(const CoreUtilities::CMemMessageLog& log) {
  for (int i = 0; i < log.GetCount(); ++i) {
    const CoreUtilities::CMessage& message = log.GetMessage(i);
    if (message.type == Core::IMessageLog::kError)
      return message.text.GetString();
  }
  return "it holds an error";
}

// Why a load that threw did not finish.
std::string ThrownFailure() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (...) {
    return "an internal error";
  }
}

// The reason of a load that failed without the memory to say more. Text, not
// an object made as the library is loaded: an allocation failing there would
// end the host's process in the middle of its dlopen.
constexpr char kLoadFailedWithoutMemory[] = "the plug-in's model files could not be loaded: out of memory";

} // namespace

// The shared models of the process, by file path (compared byte for byte),
// each with the number of instances that hold it. Used on the worker thread
// only, so it needs no lock.
class CAudioPluginModel::CSharedModels {
public:
  struct CEntry {
    std::unique_ptr<CoreUtilities::CMemMessageLog> log;
    std::unique_ptr<SkinEngine::CSkinModel> model;
    int count = 0;
  };

  static std::unordered_map<std::string, CEntry>& Get() {
    static std::unordered_map<std::string, CEntry> models;
    return models;
  }
};

CAudioPluginModel::CAudioPluginModel() = default;

CAudioPluginModel::~CAudioPluginModel() {
  UnloadModel();
  UnloadSharedModel();
}

SkinEngine::ISkinModel* CAudioPluginModel::GetModel() { return m_model.get(); }
const SkinEngine::ISkinModel* CAudioPluginModel::GetModel() const { return m_model.get(); }

void CAudioPluginModel::SetConnections(const IPluginGUIConnections* connections) {
  m_connections.Assign(connections);
  if (connections) {
    m_loadFailure.clear();
    m_failedWithoutMemory = false;
    LoadSharedModel();
    LoadModel();
  } else {
    UnloadModel();
    UnloadSharedModel();
  }
}

void CAudioPluginModel::GetModelFile(Core::CCharString& path) const {
  path = "";
  if (const IAudioPluginDataPath* paths = m_connections.GetDataPaths())
    path = paths->GetModelFile();
}

void CAudioPluginModel::GetSharedModelFile(Core::CCharString& path) const {
  path = "";
  if (const IAudioPluginDataPath* paths = m_connections.GetDataPaths())
    path = paths->GetSharedModelFile();
}

template <class Step>
bool CAudioPluginModel::RunOnWorker(Step step) const {
  System::CMessageLoopThread* thread = nullptr;
  try {
    thread = m_thread.GetInstance();
  } catch (const std::bad_alloc&) {
    return false;
  }
  TStepCommand<Step> command(step);
  return thread && thread->Invoke(&command, false);
}

std::string CAudioPluginModel::DescribeWorkerFailure() const {
  System::CMessageLoopThread* thread = nullptr;
  try {
    thread = m_thread.GetInstance();
  } catch (const std::bad_alloc&) {
  }
  if (!thread)
    return "out of memory";
  if (const int error = thread->GetStartError())
    return std::string("the thread that loads the plug-in's models could not be started (") + std::strerror(error) +
           ")";
  return "the thread that loads the plug-in's models did not run the load";
}

void CAudioPluginModel::NoteLoadFailure(const char* path, const std::string& why) {
  if (!m_loadFailure.empty())
    return;
  try {
    m_loadFailure = std::string("the model file ") + path + " could not be loaded: " + why;
  } catch (const std::bad_alloc&) {
    m_failedWithoutMemory = true;
  }
}

std::string CAudioPluginModel::GetLoadFailure() const {
  return m_loadFailure.empty() && m_failedWithoutMemory ? std::string(kLoadFailedWithoutMemory) : m_loadFailure;
}

void CAudioPluginModel::LoadSharedModel() {
  if (m_sharedModel)
    return;
  try {
    Core::CCharString path;
    GetSharedModelFile(path);
    if (path.GetLength() == 0 || !System::FileExists(path.GetString()))
      return;
    std::string failure;
    if (!RunOnWorker([this, &failure] { DoLoadSharedModel(failure); }))
      failure = DescribeWorkerFailure();
    if (!failure.empty())
      NoteLoadFailure(path.GetString(), failure);
  } catch (const std::bad_alloc&) {
    // Before or after the worker's load (the path, the reason): the model is
    // not held, and the instance says that it lacks it.
    UnloadSharedModel();
    m_failedWithoutMemory = true;
  }
}

void CAudioPluginModel::LoadModel() {
  UnloadModel();
  try {
    Core::CCharString path;
    GetModelFile(path);
    if (path.GetLength() == 0 || !System::FileExists(path.GetString()))
      return;
    std::string failure;
    if (!RunOnWorker([this, &failure] { DoLoadModel(failure); }))
      failure = DescribeWorkerFailure();
    if (!failure.empty())
      NoteLoadFailure(path.GetString(), failure);
  } catch (const std::bad_alloc&) {
    UnloadModel();
    m_failedWithoutMemory = true;
  }
}

void CAudioPluginModel::UnloadModel() {
  if (m_model)
    RunOnWorker([this] { DoUnloadModel(); });
}

void CAudioPluginModel::UnloadSharedModel() {
  if (m_sharedModel)
    RunOnWorker([this] { DoUnloadSharedModel(); });
}

void CAudioPluginModel::DoLoadSharedModel(std::string& failure) {
  try {
    GetSharedModelFile(m_sharedModelFileName);
    auto& models = CSharedModels::Get();
    const std::string key(m_sharedModelFileName.GetString());
    if (auto found = models.find(key); found != models.end()) {
      ++found->second.count;
      m_sharedModel = found->second.model.get();
    } else {
      System::CMessageLoopThread* thread = m_thread.GetInstance();
      auto log = std::make_unique<CoreUtilities::CMemMessageLog>();
      auto model = std::make_unique<SkinEngine::CSkinModel>(thread, thread, log.get());
      const Core::CCharString folder = GetPluginDataFolder(m_connections);
      SkinEngine::LoadModelFile(*model, m_sharedModelFileName.GetString(), log.get(),
                                folder.GetLength() > 0 ? folder.GetString() : nullptr);
      if (HasErrors(*log)) {
        failure = FirstError(*log);
        model.reset();
        // Not kept: the next instance tries again.
        m_sharedModelFileName = "";
        return;
      }
      model->GetObjects().SetMessageLog(nullptr);
      // Held once the cache has it: an entry that cannot be made takes the
      // model with it.
      const auto made = models.emplace(key, CSharedModels::CEntry{std::move(log), std::move(model), 1});
      m_sharedModel = made.first->second.model.get();
    }
    m_sharedModel->GetObjectChangedEventProvider().AddListener(&m_commandA);
    m_sharedModel->GetStateChangedEventProvider().AddListener(&m_commandB);
  } catch (...) {
    failure = ThrownFailure();
    // Counted in once the model is held: let it go again.
    DoUnloadSharedModel();
  }
}

void CAudioPluginModel::DoLoadModel(std::string& failure) {
  try {
    System::CMessageLoopThread* thread = m_thread.GetInstance();
    m_modelLog = std::make_unique<CoreUtilities::CMemMessageLog>();
    m_model = std::make_unique<SkinEngine::CSkinModel>(thread, thread, m_modelLog.get());
    GetModelFile(m_modelFileName);
    LoadPluginModelFile(m_modelFileName.GetString(), m_connections, &m_commandA, &m_commandB, m_sharedModel,
                        m_modelLog.get(), *m_model);
    if (HasErrors(*m_modelLog)) {
      failure = FirstError(*m_modelLog);
      m_model.reset();
      m_modelLog.reset();
      m_modelFileName = "";
      return;
    }
    m_model->GetStateChangedEventProvider().AddListener(&m_commandB);
    m_model->GetObjectChangedEventProvider().AddListener(&m_commandA);
    m_model->GetObjects().SetMessageLog(nullptr);
  } catch (...) {
    failure = ThrownFailure();
    DoUnloadModel();
  }
}

void CAudioPluginModel::DoUnloadModel() {
  if (m_model) {
    m_model->GetObjectChangedEventProvider().RemoveListener(&m_commandA);
    m_model->GetStateChangedEventProvider().RemoveListener(&m_commandB);
    m_model.reset();
  }
  m_modelLog.reset();
  m_modelFileName.Empty();
}

void CAudioPluginModel::DoUnloadSharedModel() {
  // The model is counted in the cache while it is held.
  const bool counted = m_sharedModel != nullptr;
  if (m_sharedModel) {
    m_sharedModel->GetObjectChangedEventProvider().RemoveListener(&m_commandA);
    m_sharedModel->GetStateChangedEventProvider().RemoveListener(&m_commandB);
    m_sharedModel = nullptr;
  }
  if (counted) {
    // Found without building a key: the lookup takes no memory.
    auto& models = CSharedModels::Get();
    const auto found = std::find_if(models.begin(), models.end(), [this](const auto& entry) {
      return entry.first == m_sharedModelFileName.GetString();
    });
    if (found != models.end() && --found->second.count <= 0)
      models.erase(found);
  }
  m_sharedModelFileName.Empty();
}

const char* CAudioPluginModel::GetStateName() const {
  const char* name = m_model->GetName();
  return name && *name ? name : "model";
}

bool CAudioPluginModel::Serialize(Serialization::IWriteDataStream& stream) const {
  if (!m_model)
    return true;
  bool written = false;
  return RunOnWorker([this, &stream, &written] { written = stream.WriteObject(GetStateName(), *m_model); }) &&
         written;
}

bool CAudioPluginModel::DeSerialize(const Serialization::IReadDataStream& stream) {
  if (!m_model)
    return true;
  return RunOnWorker([this, &stream] {
    // A state without the model's record (or with one that does not read)
    // brings the model back to its defaults.
    if (!stream.ReadObject(GetStateName(), *m_model))
      m_model->SetState(SkinEngine::CSkinModel::CState());
  });
}

} // namespace Orrin::Audio::Plugin
