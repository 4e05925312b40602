#pragma once
// The plug-in's own data models, written in the skin language's MODEL
// section: each instance reads the model file "Model/model.model" of the data
// folder, and every instance of the process shares the objects of
// "Model/shared.model", which is read once per process and kept while an
// instance uses it. An instance's model file may name the plug-in's objects
// ("dsp.input0", "midi.last_message" and so on) and the shared model's exposed
// objects (the shared model's name, a dot and the object's id).
//
// All model work (loading, unloading, saving and restoring the instance
// model's state) runs on the process-wide worker thread that the instances
// share; the callers, on the host's GUI thread, wait for it. The models' timer
// proxies tick on that thread too. The instance model's state is part of the
// plug-in state (the record "model").

#include <string>

#include "SkinEngine/SkinModel.h"
#include "core/CharString.h"
#include "core/Commands.h"
#include "core/DataStream.h"
#include "core/Events.h"
#include "core/MessageLog.h"
#include "plugin/MessageLoopThread.h"
#include "plugin/gui/GUIConnections.h"

namespace Orrin::Audio::Plugin {

class IAudioPluginModel {
public:
  // The instance's model, null when none is loaded.
  virtual SkinEngine::ISkinModel* GetModel() = 0;
  virtual const SkinEngine::ISkinModel* GetModel() const = 0;
  // The shared model, null when none is loaded.
  virtual SkinEngine::ISkinModel* GetSharedModel() = 0;
  virtual const SkinEngine::ISkinModel* GetSharedModel() const = 0;
  // Raised, on the worker thread, when a persistent object of either model
  // changes (A), and when one that marks a state change changes (B).
  virtual Core::IEventProvider& GetModelEventsA() = 0;
  virtual Core::IEventProvider& GetModelEventsB() = 0;
  virtual ~IAudioPluginModel() = default;
};

class CAudioPluginModel : public virtual IAudioPluginModel, public virtual Serialization::ISerializable {
public:
  CAudioPluginModel();
  CAudioPluginModel(const CAudioPluginModel&) = delete;
  CAudioPluginModel& operator=(const CAudioPluginModel&) = delete;
  // Unloads the instance model, then lets the shared one go.
  ~CAudioPluginModel() override;

  SkinEngine::ISkinModel* GetModel() override;
  const SkinEngine::ISkinModel* GetModel() const override;
  SkinEngine::ISkinModel* GetSharedModel() override { return m_sharedModel; }
  const SkinEngine::ISkinModel* GetSharedModel() const override { return m_sharedModel; }
  Core::IEventProvider& GetModelEventsA() override { return m_eventsA; }
  Core::IEventProvider& GetModelEventsB() override { return m_eventsB; }

  // Keeps a copy of the record and loads the shared model (or takes it from
  // the process's cache), then the instance model; null unloads both.
  void SetConnections(const IPluginGUIConnections* connections);

  // Each does nothing when its model is held already (shared) or when the
  // file is not there; a file that does not load leaves the model null.
  void LoadSharedModel();
  void LoadModel();
  void UnloadModel();
  void UnloadSharedModel();

  // Why a model file that is there was not loaded, empty when each one was:
  // the file and the first error of its load ("the model file PATH could not
  // be loaded: ..."), or what stopped the load (out of memory, a worker thread
  // that could not be started). An instance without a model it ships is not
  // whole. Set by SetConnections (the first failure of its loads).
  std::string GetLoadFailure() const;

  // The paths of the loaded model files ("" when none).
  const char* GetModelFileName() const { return m_modelFileName.GetString(); }
  const char* GetSharedModelFileName() const { return m_sharedModelFileName.GetString(); }

  // The instance model's state, as an object named after the model ("model"
  // when the file names none). Without an instance model nothing is written
  // or read (true). A stream without the object resets the model's
  // persistent objects to their defaults. False when the worker thread did
  // not run the step, or (Serialize) the stream refused the object.
  bool Serialize(Serialization::IWriteDataStream& stream) const override;
  bool DeSerialize(const Serialization::IReadDataStream& stream) override;

protected:
  // The files, from the record's data paths ("" without them).
  virtual void GetModelFile(Core::CCharString& path) const;
  virtual void GetSharedModelFile(Core::CCharString& path) const;

private:
  class CSharedModels;

  // Runs a step on the worker thread and waits for it; false when the
  // worker did not run it.
  template <class Step>
  bool RunOnWorker(Step step) const;
  // Each leaves the reason in failure when the file does not load.
  void DoLoadSharedModel(std::string& failure);
  void DoLoadModel(std::string& failure);
  std::string DescribeWorkerFailure() const;
  void NoteLoadFailure(const char* path, const std::string& why);
  void DoUnloadModel();
  void DoUnloadSharedModel();
  const char* GetStateName() const;

  void RelayModelEventA() { m_eventsA.Notify(); }
  void RelayModelEventB() { m_eventsB.Notify(); }

  // The log outlives its model: collections of the model log into it when
  // they build items later.
  std::unique_ptr<CoreUtilities::CMemMessageLog> m_modelLog;
  std::unique_ptr<SkinEngine::CSkinModel> m_model;
  // Held through the process's cache.
  SkinEngine::ISkinModel* m_sharedModel = nullptr;
  CGUIConnections m_connections;
  mutable CMessageLoopThreadHolder m_thread;
  Core::CCharString m_modelFileName;
  Core::CCharString m_sharedModelFileName;
  std::string m_loadFailure;
  // A load failed without the memory to say which file and why.
  bool m_failedWithoutMemory = false;
  System::CMTEventProvider m_eventsA;
  Core::TCommand<CAudioPluginModel> m_commandA{this, &CAudioPluginModel::RelayModelEventA};
  System::CMTEventProvider m_eventsB;
  Core::TCommand<CAudioPluginModel> m_commandB{this, &CAudioPluginModel::RelayModelEventB};
};

} // namespace Orrin::Audio::Plugin
