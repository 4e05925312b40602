#include "fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/TextEncoding.h"
#include <sstream>

#include "SkinEngine/Formula/FormulaTree.h"
#include "core/XmlDataObject.h"
#include "fuzz/FuzzTarget.h"
#include "platform/graphics/Gdi.h"
#include "plugin/gui/PluginFolders.h"
#include "plugin/gui/PluginModelObjects.h"
#include "plugin/rtas/PluginEntry.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORRIN_FUZZ_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ORRIN_FUZZ_LEAK_CHECKER 1
#endif
#endif
#if defined(ORRIN_FUZZ_LEAK_CHECKER)
#include <sanitizer/lsan_interface.h>
#endif

namespace OrrinFuzz {

namespace {

std::string& WorkFolder() {
  static std::string folder;
  return folder;
}

void RemoveWorkFolder() {
  std::error_code ignored;
  if (!WorkFolder().empty())
    std::filesystem::remove_all(WorkFolder(), ignored);
}

constexpr char kWorkFolderPrefix[] = "orrin-fuzz-";

// Removes the work folders under base that processes which have ended left
// behind: a process ended by a crash, a time-out or running out of memory
// (libFuzzer ends it with _exit, or a signal does) never runs its exit
// handlers. A folder is named after its process ("orrin-fuzz-PID-XXXXXX");
// one whose process still runs, or of another user's, is left alone.
void RemoveFoldersOfEndedProcesses(const std::string& base) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kWorkFolderPrefix, 0) != 0)
      continue;
    const std::string rest = name.substr(sizeof kWorkFolderPrefix - 1);
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 9 ||
        rest.find_first_not_of("0123456789") != dash)
      continue;
    const pid_t owner = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    if (owner <= 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH)
      continue;
    std::error_code ignored;
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
      std::filesystem::remove_all(entry.path(), ignored);
  }
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "orrin-fuzz: %s\n", Orrin::Core::EscapeControlBytes(what).c_str());
  std::fflush(stderr);
  std::abort();
}

} // namespace

void InitializeFuzzProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Every input is written there: in memory (/dev/shm) unless TMPDIR says
    // otherwise, which makes writing an input a fraction of what it costs on
    // a disk.
    const char* temporary = std::getenv("TMPDIR");
    const char* base = temporary && temporary[0] == '/' ? temporary
                       : access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm"
                                                              : "/tmp";
    RemoveFoldersOfEndedProcesses(base);
    std::string pattern = std::string(base) + "/" + kWorkFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
      Fail("cannot make a work folder from " + pattern);
    WorkFolder() = pattern;
    std::atexit(RemoveWorkFolder);
    // The global settings the instances read and write, in a folder of ours.
    const std::string config = pattern + "/config";
    std::filesystem::create_directory(config);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string data = Orrin::Audio::Plugin::GetDataFolderPath().GetString();
    std::error_code ignored;
    std::filesystem::create_directory_symlink(data + "/Skins/images", pattern + "/images", ignored);
    OrrinExt::RTASPlugin::InitializePluginLibrary();
    // The font engine reads fontconfig's configuration once per process, on
    // the first text measured: done here, so that no input pays for it. What
    // fontconfig's reading of its configuration leaves unreachable is its
    // own, once per process: the leak checker that libFuzzer runs after an
    // input would take it for the input's leak.
    namespace P = Orrin::Platform;
#if defined(ORRIN_FUZZ_LEAK_CHECKER)
    __lsan_disable();
#endif
    if (const P::HDC dc = P::CreateCompatibleDC(nullptr)) {
      P::SSize size{};
      P::GetTextExtentPoint32(dc, "x", 1, &size);
      P::DeleteDC(dc);
    }
#if defined(ORRIN_FUZZ_LEAK_CHECKER)
    __lsan_enable();
#endif
  });
}

const std::string& GetWorkFolder() { return WorkFolder(); }

void WriteFile(const std::string& path, const void* data, std::size_t size) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0)
    Fail("cannot write " + path);
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(file, bytes, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      Fail("cannot write " + path);
    bytes += written;
    size -= std::size_t(written);
  }
  close(file);
}

std::string WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = GetWorkFolder() + "/" + name;
  WriteFile(path, data, size);
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The model's state as the plug-in saves it.
std::string SaveModelState(const Orrin::SkinEngine::CSkinModel& model) {
  Orrin::SkinEngine::CSkinModel::CState state;
  model.GetState(state);
  Orrin::Serialization::CXmlDataObject document("model");
  char* text = nullptr;
  if (!state.Serialize(document) || !document.WriteToString(text))
    return std::string();
  const std::string saved(text);
  delete[] text;
  return saved;
}

void DropKeptFormulaParsers() {
  // 1,025 opening brackets: lexed, and refused for their depth before the
  // parser runs. One set is idle after the parses of one thread.
  static const std::string kWearsOut(1025, '(');
  Orrin::Formula::ParseFormula(kWearsOut.c_str());
}

void Check(bool condition, const char* what) {
  if (!condition)
    Fail(std::string("invariant broken: ") + what);
}

void CCountingLog::Log(int type, const char*, unsigned) {
  if (type >= 0 && type < 3)
    ++m_counts[type];
}

CPluginSession::CPluginSession() {
  namespace SDK = Orrin::Platform::SDK;
  InitializeFuzzProcess();
  m_group.reset(OrrinExt::RTASPlugin::PlugInEntry());
  if (!m_group || m_group->Initialize() != SDK::kNoErr)
    Fail("the plug-in gives no process group");
  SDK::IPlugInEffectType* stereo = nullptr;
  for (std::int32_t i = 0; i < m_group->GetEffectTypeCount(); ++i)
    if (m_group->GetEffectType(i)->GetInputChannels() == 2)
      stereo = m_group->GetEffectType(i);
  if (!stereo)
    Fail("the plug-in has no stereo type");
  SDK::TErr error = SDK::kNoErr;
  m_instance = Orrin::Platform::Host::CHostedInstance::Create(*stereo, 44100, true, error);
  if (!m_instance)
    Fail("the plug-in gives no instance (error " + std::to_string(error) + ")");
  m_process = dynamic_cast<OrrinExt::RTASPlugin::CRTASEffectProcess*>(&m_instance->GetProcess());
  m_connections = static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
      m_instance->GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
  if (!m_process || !m_connections)
    Fail("the plug-in's instance offers no connections");
  m_editor = std::make_unique<Orrin::Audio::Plugin::CAudioPluginSkinGUI>(GetDataFolder().c_str());
  m_editor->SetConnections(m_connections);
}

CPluginSession::~CPluginSession() {
  // As a host: the editor object first, then the instance, then its group.
  if (m_editor)
    m_editor->SetConnections(nullptr);
  m_editor.reset();
  m_instance.reset();
  m_group.reset();
}

std::string CPluginSession::GetDataFolder() const {
  return Orrin::Audio::Plugin::GetPluginDataFolder(*m_connections).GetString();
}

void CPluginSession::SetDefines(Orrin::Containers::INamedAttributes& variables) const {
  Orrin::Audio::Plugin::SetPluginDefines(variables, *m_connections);
}

void CPluginSession::Publish(Orrin::SkinEngine::ISkinModel& model,
                             const Orrin::SkinEngine::ISkinModelExposure& exposure) {
  m_editor->PublishToSkinModel(model, exposure);
}

} // namespace OrrinFuzz
