#include "plugin/AudioPluginModel.h"

#include <memory>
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
  TStepCommand<Step> command(step);
  return m_thread.GetInstance()->Invoke(&command, false);
}

void CAudioPluginModel::LoadSharedModel() {
  if (m_sharedModel)
    return;
  Core::CCharString path;
  GetSharedModelFile(path);
  if (path.GetLength() > 0 && System::FileExists(path.GetString()))
    RunOnWorker([this] { DoLoadSharedModel(); });
}

void CAudioPluginModel::LoadModel() {
  UnloadModel();
  Core::CCharString path;
  GetModelFile(path);
  if (path.GetLength() > 0 && System::FileExists(path.GetString()))
    RunOnWorker([this] { DoLoadModel(); });
}

void CAudioPluginModel::UnloadModel() {
  if (m_model)
    RunOnWorker([this] { DoUnloadModel(); });
}

void CAudioPluginModel::UnloadSharedModel() {
  if (m_sharedModel)
    RunOnWorker([this] { DoUnloadSharedModel(); });
}

void CAudioPluginModel::DoLoadSharedModel() {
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
      model.reset();
      // Not kept: the next instance tries again.
      m_sharedModelFileName = "";
      return;
    }
    model->GetObjects().SetMessageLog(nullptr);
    m_sharedModel = model.get();
    models.emplace(key, CSharedModels::CEntry{std::move(log), std::move(model), 1});
  }
  m_sharedModel->GetObjectChangedEventProvider().AddListener(&m_commandA);
  m_sharedModel->GetStateChangedEventProvider().AddListener(&m_commandB);
}

void CAudioPluginModel::DoLoadModel() {
  System::CMessageLoopThread* thread = m_thread.GetInstance();
  m_modelLog = std::make_unique<CoreUtilities::CMemMessageLog>();
  m_model = std::make_unique<SkinEngine::CSkinModel>(thread, thread, m_modelLog.get());
  GetModelFile(m_modelFileName);
  LoadPluginModelFile(m_modelFileName.GetString(), m_connections, &m_commandA, &m_commandB, m_sharedModel,
                      m_modelLog.get(), *m_model);
  if (HasErrors(*m_modelLog)) {
    m_model.reset();
    m_modelLog.reset();
    m_modelFileName = "";
    return;
  }
  m_model->GetStateChangedEventProvider().AddListener(&m_commandB);
  m_model->GetObjectChangedEventProvider().AddListener(&m_commandA);
  m_model->GetObjects().SetMessageLog(nullptr);
}

void CAudioPluginModel::DoUnloadModel() {
  if (m_model) {
    m_model->GetObjectChangedEventProvider().RemoveListener(&m_commandA);
    m_model->GetStateChangedEventProvider().RemoveListener(&m_commandB);
    m_model.reset();
  }
  m_modelLog.reset();
  m_modelFileName = "";
}

void CAudioPluginModel::DoUnloadSharedModel() {
  if (m_sharedModel) {
    m_sharedModel->GetObjectChangedEventProvider().RemoveListener(&m_commandA);
    m_sharedModel->GetStateChangedEventProvider().RemoveListener(&m_commandB);
    m_sharedModel = nullptr;
  }
  auto& models = CSharedModels::Get();
  if (auto found = models.find(m_sharedModelFileName.GetString()); found != models.end()) {
    if (--found->second.count <= 0)
      models.erase(found);
  }
  m_sharedModelFileName = "";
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
