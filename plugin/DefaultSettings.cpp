/*
 * Keeps one set of user settings in memory for many readers and moves it to and from an XML file.
 * SetParamInfos has to come before Load, because the lists are read in place and have no entries
 * until it sizes them. Load puts the factory values in first and lets DeSerialize overlay what the
 * file holds, while Save builds the document through Serialize and then writes it. The lists and
 * the skin path are each guarded by their own lock, and the two refresh rates are atomics. Only
 * the list setters and SetOutputRefreshRate raise events, so loading is silent.
 */
#include "plugin/DefaultSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <string>

#include "core/ModuleFolders.h"
#include "core/Serialization.h"
#include "core/XmlDataObject.h"
#include "platform/Shell.h"
#include "dsp/OutputDataSync.h"

namespace Orrin::Audio::Plugin {

namespace {

using Core::CAutoLock;
using Serialization::TVectorDeSerializer;
using Serialization::TVectorSerializer;

// Part of the file format: with another name the entries of existing settings files would no
// longer be found.
constexpr const char* kItemName = "item";
constexpr int kControllersPerChannel = 128;
constexpr int kChannels = 16;

// Both bounds are usable rates themselves. The setters and the file reader share this test, so a
// rate from outside is held only after passing it.
bool IsUsableRefreshRate(double rate) {
  return std::isfinite(rate) && rate >= DSP::COutputDataSync::kMinRefreshRate &&
         rate <= DSP::COutputDataSync::kMaxRefreshRate;
}

// Fills the first n entries: disabled mappings over the ranges of the
// descriptions, on consecutive controllers from (channel, number), wrapping to
// the next channel after controller 127 and to channel 1 after channel 16.
void FillSequentialMappings(IMIDICCSettings& settings, const IConstParamsInfo& infos, int channel,
                            int number) {
  // Entries beyond the shorter of the two lists keep what they had.
  const int count = std::min(settings.GetCount(), infos.GetCount());
  for (int i = 0; i < count; ++i) {
    IMIDICCSetting& setting = *settings.GetAt(i);
    setting.SetChannel(channel);
    setting.SetEnabled(false);
    setting.SetNumber(number);
    setting.SetMin(infos.GetAt(i)->GetMin());
    setting.SetMax(infos.GetAt(i)->GetMax());
    // Starting from channel 1, controller 0, entry 127 gets controller 127 and entry 128 gets
    // channel 2, controller 0. After 16 * 128 = 2048 entries the pairs repeat, so entry 2048
    // shares its controller with entry 0.
    if (++number == kControllersPerChannel) {
      number = 0;
      if (++channel > kChannels)
        channel = 1;
    }
  }
}

// Without a log the message is dropped. A reason, when there is one, follows the path in
// parentheses.
void Report(Core::IMessageLog* log, int type, const char* text, const char* path, const std::string& why = "") {
  if (!log)
    return;
  Core::CCharString message(text);
  message.Append(path);
  if (!why.empty()) {
    message.Append(" (");
    message.Append(why.c_str());
    message.Append(")");
  }
  log->Log(type, message.GetString(), 0);
}

// Reads the entries of a list in place (the list keeps its count), under its
// lock.
template <class Settings>
bool ReadList(const Serialization::IReadDataStream& stream, const char* name, Settings& settings,
              Core::ILock& lock) {
  // DeSerialize already holds this lock for the two controller lists, so it must be a lock that
  // its owning thread can take again.
  CAutoLock guard(lock);
  TVectorDeSerializer reader(settings.GetVector(), kItemName);
  return stream.ReadObject(name, reader);
}

// The lock is held until the whole list is written, so a setter on another thread cannot change
// entries halfway through.
template <class Settings>
bool WriteList(Serialization::IWriteDataStream& stream, const char* name, const Settings& settings,
               Core::ILock& lock) {
  CAutoLock guard(lock);
  return stream.WriteObject(name, TVectorSerializer(settings.GetVector(), kItemName));
}

} // namespace

// Only a reference to the paths is kept, so that object must outlive this one. No file is read
// here; the factory skin and the built-in rate apply until Load or a setter replaces them.
CAudioPluginDefaultSettings::CAudioPluginDefaultSettings(const IAudioPluginDataPath& paths,
                                                         const char* dataFolder)
    : m_paths(paths), m_dataFolder(dataFolder), m_skinFile(paths.GetDefaultSkinFile()),
      m_outputRefreshRate(DSP::COutputDataSync::kDefaultRefreshRate),
      m_defaultOutputRefreshRate(DSP::COutputDataSync::kDefaultRefreshRate) {}

void CAudioPluginDefaultSettings::SetDefaultOutputRefreshRate(double rate) {
  // An unusable rate selects the built-in default instead of being ignored. The rate in use does
  // not change until the next Load.
  m_defaultOutputRefreshRate.store(IsUsableRefreshRate(rate) ? rate
                                                             : DSP::COutputDataSync::kDefaultRefreshRate,
                                   std::memory_order_relaxed);
}

void CAudioPluginDefaultSettings::SetParamInfos(const IConstParamsInfo& inputs,
                                                const IConstParamsInfo& outputs) {
  {
    // The descriptions and the count must be in place before the fill, which stops at the smaller
    // of the two.
    CAutoLock guard(m_inputCCLock);
    m_inputInfos.CopyFrom(inputs);
    m_inputCCSettings.GetVector().SetCount(m_inputInfos.GetCount(), true);
    InitInputCCSettings(m_inputCCSettings);
  }
  {
    CAutoLock guard(m_outputCCLock);
    m_outputInfos.CopyFrom(outputs);
    m_outputCCSettings.GetVector().SetCount(m_outputInfos.GetCount(), true);
    InitOutputCCSettings(m_outputCCSettings);
  }
  CAutoLock guard(m_automationLock);
  // There is one automation switch for each output parameter, as with the output mappings.
  m_automationSettings.GetVector().SetCount(m_outputInfos.GetCount(), true);
  InitOutputAutomationSettings(m_automationSettings);
}

// Each lock is released before the next is taken, so no lock order has to be kept. Another thread
// may meanwhile see some settings reset and others not yet.
void CAudioPluginDefaultSettings::Reset() {
  {
    CAutoLock guard(m_skinFileLock);
    m_skinFile = m_paths.GetDefaultSkinFile();
  }
  {
    CAutoLock guard(m_inputCCLock);
    InitInputCCSettings(m_inputCCSettings);
  }
  {
    CAutoLock guard(m_outputCCLock);
    InitOutputCCSettings(m_outputCCSettings);
  }
  {
    CAutoLock guard(m_automationLock);
    InitOutputAutomationSettings(m_automationSettings);
  }
  m_outputRefreshRate.store(GetDefaultOutputRefreshRate(), std::memory_order_relaxed);
}

bool CAudioPluginDefaultSettings::Load(Core::IMessageLog* log) {
  const char* path = m_paths.GetGlobalSettingsFile();
  if (!*path) {
    Report(log, Core::IMessageLog::kWarning, "No folder for the global settings file; defaults in use.", "");
    return false;
  }
  // Done before the file is opened, so that whatever the file lacks or holds wrongly is already at
  // its default.
  Reset();
  Serialization::CXmlDataObject file("Root");
  if (!file.LoadFile(path)) {
    struct stat status {};
    const bool there = stat(path, &status) == 0;
    // Taken at once, since later calls, such as those that build the message, may overwrite errno.
    // A missing file is the normal first run and is logged as information; the other cases are
    // warnings.
    const int error = there ? 0 : errno;
    if (!there && error == ENOENT)
      Report(log, Core::IMessageLog::kInformation, "No global settings file yet; defaults in use: ", path);
    else if (!there)
      // A folder on its path is a file, or cannot be searched: no file can be
      // written there either.
      Report(log, Core::IMessageLog::kWarning,
             "The global settings file cannot be reached; defaults in use, and the settings are not kept: ", path,
             error == ENOTDIR ? "a folder on its path is a file" : Platform::DescribeFileError(error));
    else if (!S_ISREG(status.st_mode))
      Report(log, Core::IMessageLog::kWarning,
             "The global settings file is not a file; defaults in use, and the settings are not kept: ", path,
             S_ISDIR(status.st_mode) ? "it is a folder" : "it is a pipe, a device or a socket");
    else
      Report(log, Core::IMessageLog::kWarning, "The global settings file could not be read; defaults in use: ",
             path, file.GetLoadError());
    return false;
  }
  // A false result does not undo anything: the valid entries of the file stay in use beside the
  // defaults.
  if (!DeSerialize(file)) {
    Report(
        log, Core::IMessageLog::kWarning,
        "The global settings file is incomplete or holds invalid values; defaults in use for them: ", path);
    return false;
  }
  return true;
}

bool CAudioPluginDefaultSettings::Save() {
  const char* path = m_paths.GetGlobalSettingsFile();
  if (!*path)
    return false;
  // The document is completed in memory before the disk is touched, so a failure to build it
  // cannot damage the existing file.
  Serialization::CXmlDataObject file("GlobalSettings");
  if (!Serialize(file)) {
    errno = 0;
    return false;
  }
  // The folder is made when it is missing: a file that stood in its way
  // before may be gone. Where it cannot be made, the save says why.
  std::string folder(path);
  // "/a/b/global.pref" gives "/a/b". A bare file name, or a file directly under "/", gives an
  // empty string and no folder is made.
  folder.resize(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
  if (!folder.empty())
    Platform::CreateFolderTree(folder.c_str());
  return file.SaveFile(path);
}

void CAudioPluginDefaultSettings::SetSkinFile(const char* path) {
  CAutoLock guard(m_skinFileLock);
  m_skinFile = path;
}

// Returns a copy made under the lock, so the caller needs no lock to use it.
Core::CCharString CAudioPluginDefaultSettings::GetSkinFile() const {
  CAutoLock guard(m_skinFileLock);
  return m_skinFile;
}

// The event is raised even when the new values equal the old ones. As the lock is still held, a
// listener must not wait for another thread that needs this list.
void CAudioPluginDefaultSettings::SetInputCCSettings(const IConstMIDICCSettings& settings) {
  CAutoLock guard(m_inputCCLock);
  CopyMIDICCSettings(settings, m_inputCCSettings);
  m_inputCCEvent.Notify();
}

void CAudioPluginDefaultSettings::SetOutputCCSettings(const IConstMIDICCSettings& settings) {
  CAutoLock guard(m_outputCCLock);
  CopyMIDICCSettings(settings, m_outputCCSettings);
  m_outputCCEvent.Notify();
}

void CAudioPluginDefaultSettings::SetOutputAutomationSettings(const IConstAutomationSettings& settings) {
  CAutoLock guard(m_automationLock);
  CopyAutomationSettings(settings, m_automationSettings);
  m_automationEvent.Notify();
}

// Only the list held here is locked; the caller must keep other threads away from the one it
// passes in.
void CAudioPluginDefaultSettings::GetInputCCSettings(IMIDICCSettings& settings) const {
  CAutoLock guard(m_inputCCLock);
  CopyMIDICCSettings(m_inputCCSettings, settings);
}

void CAudioPluginDefaultSettings::GetOutputCCSettings(IMIDICCSettings& settings) const {
  CAutoLock guard(m_outputCCLock);
  CopyMIDICCSettings(m_outputCCSettings, settings);
}

void CAudioPluginDefaultSettings::GetOutputAutomationSettings(IAutomationSettings& settings) const {
  CAutoLock guard(m_automationLock);
  CopyAutomationSettings(m_automationSettings, settings);
}

void CAudioPluginDefaultSettings::SetOutputRefreshRate(double rate) {
  // Ignoring an equal rate also means that a listener which sets the new rate again raises no
  // further event.
  if (!IsUsableRefreshRate(rate) || rate == GetOutputRefreshRate())
    return;
  m_outputRefreshRate.store(rate, std::memory_order_relaxed);
  m_refreshRateEvent.Notify();
}

void CAudioPluginDefaultSettings::InitInputCCSettings(IMIDICCSettings& settings) const {
  const int count = std::min(settings.GetCount(), m_inputInfos.GetCount());
  // With 128 inputs the numbers 0 to 127 just suffice. Input 128 would need controller 128, which
  // does not exist, so larger sets are spread over the channels.
  if (count > kControllersPerChannel) {
    FillSequentialMappings(settings, m_inputInfos, 1, 0);
    return;
  }
  for (int i = 0; i < count; ++i) {
    IMIDICCSetting& setting = *settings.GetAt(i);
    // Channel 0 stands for any channel; real channels count from 1.
    setting.SetChannel(0);
    setting.SetEnabled(false);
    setting.SetNumber(i);
    setting.SetMin(m_inputInfos.GetAt(i)->GetMin());
    setting.SetMax(m_inputInfos.GetAt(i)->GetMax());
  }
}

// Output 0 gets channel 1, controller 1, output 126 gets controller 127 and output 127 gets
// channel 2, controller 0.
void CAudioPluginDefaultSettings::InitOutputCCSettings(IMIDICCSettings& settings) const {
  FillSequentialMappings(settings, m_outputInfos, 1, 1);
}

void CAudioPluginDefaultSettings::InitOutputAutomationSettings(IAutomationSettings& settings) const {
  const int count = std::min(settings.GetCount(), m_outputInfos.GetCount());
  for (int i = 0; i < count; ++i)
    settings.GetAt(i)->SetEnabled(false);
}

bool CAudioPluginDefaultSettings::Serialize(Serialization::IWriteDataStream& stream) const {
  // In each later step the write stands before "&& result", so one failure does not keep the
  // remaining entries from being written.
  bool result = stream.WriteInt("version", kVersion);
  {
    CAutoLock guard(m_skinFileLock);
    // Works on a copy, because the path in memory has to stay absolute.
    Core::CCharString skinFile(m_skinFile);
    skinFile.NormalizePath();
    skinFile.MakeRelativePath(m_dataFolder.GetString());
    result = stream.WriteString("skinFile", skinFile.GetString()) && result;
  }
  // The lists are locked one after another, so a change made between two of them can appear in the
  // document without the earlier ones.
  result = WriteList(stream, "inputCCSettings", m_inputCCSettings, m_inputCCLock) && result;
  result = WriteList(stream, "outputCCSettings", m_outputCCSettings, m_outputCCLock) && result;
  result = WriteList(stream, "outputAutomationSettings", m_automationSettings, m_automationLock) && result;
  return stream.WriteDouble("outputRefreshRate", GetOutputRefreshRate()) && result;
}

bool CAudioPluginDefaultSettings::DeSerialize(const Serialization::IReadDataStream& stream) {
  // 0 lies below both versions tested further down, so if the read leaves it unset, the stream is
  // treated like the oldest files. A version above 3 is not refused but read as version 3.
  int version = 0;
  bool result = stream.ReadInt("version", version);

  char* text = nullptr;
  if (stream.ReadString("skinFile", text)) {
    Core::CCharString skinFile;
    skinFile.Attach(text);
    // An empty path means no skin and has to stay empty, so it is not resolved against the data
    // folder.
    if (skinFile.GetLength() > 0) {
      skinFile.NormalizePath();
      skinFile.MakeAbsolutePath(m_dataFolder.GetString());
    }
    CAutoLock guard(m_skinFileLock);
    m_skinFile = skinFile;
  } else {
    result = false;
  }

  {
    // Held across the read and the limiting, so other threads never see ranges from the file that
    // have not been checked yet.
    CAutoLock guard(m_inputCCLock);
    result = ReadList(stream, "inputCCSettings", m_inputCCSettings, m_inputCCLock) && result;
    // Runs even after a failed read, since some entries may have been taken before the failure.
    result = LimitMIDICCSettingsToParams(m_inputCCSettings, m_inputInfos) && result;
  }
  {
    CAutoLock guard(m_outputCCLock);
    result = ReadList(stream, "outputCCSettings", m_outputCCSettings, m_outputCCLock) && result;
    result = LimitMIDICCSettingsToParams(m_outputCCSettings, m_outputInfos) && result;
  }
  if (version >= 2) {
    result = ReadList(stream, "outputAutomationSettings", m_automationSettings, m_automationLock) && result;
  } else {
    // Set explicitly, because DeSerialize can also be called without the reset that Load does
    // first.
    CAutoLock guard(m_automationLock);
    InitOutputAutomationSettings(m_automationSettings);
  }

  // A version 2 file ends with this default and still counts as valid. A version 3 file with a
  // rate of 750 gets the default too, but makes the result false.
  double rate = GetDefaultOutputRefreshRate();
  if (version >= 3) {
    double read = 0.0;
    const bool usable = stream.ReadDouble("outputRefreshRate", read) && IsUsableRefreshRate(read);
    if (usable)
      rate = read;
    result = usable && result;
  }
  m_outputRefreshRate.store(rate, std::memory_order_relaxed);
  return result;
}

} // namespace Orrin::Audio::Plugin
