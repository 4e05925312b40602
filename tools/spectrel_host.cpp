// spectrel-host: a test host for the plug-in. It loads the plug-in library as
// a host does, creates an instance (stereo or mono) at a sample rate, streams
// an audio file or a built-in test signal (a tone plus pink noise) through the
// instance's render operation in blocks on an audio thread of its own, applies
// control changes by name, reads the analyser's spectra through the editor's
// connection record, prints each curve's strongest peak, and saves, loads and
// compares state chunks.
//
//   spectrel-host [--plugin PATH] [--type stereo|mono] [--input FILE]
//                 [--rate HZ] [--block N] [--seconds S] [--tone HZ]
//                 [--set NAME=VALUE]... [--csv FILE|-] [--save-chunk FILE]
//                 [--load-chunk FILE] [--compare-chunk FILE] [--list]
//
// Exit status: 0 on success, 2 for bad arguments or unreadable files, 3 when
// the plug-in refuses a chunk.

#include <sndfile.h>

#include "tools/CsvText.h"
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "math/Function.h"
#include "platform/Shell.h"
#include "platform/host/HostedInstance.h"
#include "platform/host/PlugInLibrary.h"
#include "plugin/gui/GUIConnections.h"
#include "plugin/rtas/PluginCodes.h"

namespace {

using OrrinTools::CsvField;
using OrrinTools::Number;


namespace SDK = Orrin::Platform::SDK;
using Orrin::Platform::Host::CHostedInstance;
using Orrin::Platform::Host::CPlugInLibrary;

constexpr int kExitBadArguments = 2;
constexpr int kExitChunkRefused = 3;

// A failure that ends the program with a one-line message and a status.
struct CFailure {
  std::string message;
  int status = kExitBadArguments;
};

struct COptions {
  std::string plugin;
  bool mono = false;
  std::string input;
  std::optional<double> rate;
  int block = 512;
  std::optional<double> seconds;
  double tone = 1000.0;
  std::vector<std::pair<std::string, std::string>> settings;
  std::string csv;
  std::string saveChunk;
  std::string loadChunk;
  std::string compareChunk;
  bool list = false;
};

std::optional<double> ParseNumber(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

double PositiveNumber(const std::string& option, const std::string& text, double max) {
  const std::optional<double> value = ParseNumber(text);
  if (!value || *value <= 0.0 || *value > max)
    throw CFailure{option + " needs a number above 0 and up to " + std::to_string(int(max)) + ", not \"" +
                   text + "\""};
  return *value;
}

void PrintUsage() {
  std::printf("usage: spectrel-host [--plugin PATH] [--type stereo|mono] [--input FILE] [--rate HZ]\n"
              "                     [--block N] [--seconds S] [--tone HZ] [--set NAME=VALUE]...\n"
              "                     [--csv FILE|-] [--save-chunk FILE] [--load-chunk FILE]\n"
              "                     [--compare-chunk FILE] [--list]\n");
}

std::string DefaultPluginPath() {
  std::string path = Orrin::Platform::GetExecutablePath();
  const std::size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/libspectrel.so";
}

COptions ParseOptions(int argc, char** argv) {
  COptions options;
  options.plugin = DefaultPluginPath();
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      PrintUsage();
      std::exit(0);
    }
    if (option == "--list") {
      options.list = true;
      continue;
    }
    if (i + 1 >= argc)
      throw CFailure{"unknown option or missing value: " + option};
    const std::string value = argv[++i];
    if (option == "--plugin")
      options.plugin = value;
    else if (option == "--type") {
      if (value != "stereo" && value != "mono")
        throw CFailure{"--type is stereo or mono, not \"" + value + "\""};
      options.mono = value == "mono";
    } else if (option == "--input")
      options.input = value;
    else if (option == "--rate")
      options.rate = PositiveNumber(option, value, 768000.0);
    else if (option == "--block")
      options.block = int(PositiveNumber(option, value, 65536.0));
    else if (option == "--seconds")
      options.seconds = PositiveNumber(option, value, 3600.0);
    else if (option == "--tone")
      options.tone = PositiveNumber(option, value, 384000.0);
    else if (option == "--set") {
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos || equals == 0)
        throw CFailure{"--set needs NAME=VALUE, not \"" + value + "\""};
      options.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (option == "--csv")
      options.csv = value;
    else if (option == "--save-chunk")
      options.saveChunk = value;
    else if (option == "--load-chunk")
      options.loadChunk = value;
    else if (option == "--compare-chunk")
      options.compareChunk = value;
    else
      throw CFailure{"unknown option: " + option};
  }
  if (options.block < 1)
    throw CFailure{"--block needs at least 1 sample"};
  return options;
}

// What the instance is fed: channels of float samples, block after block.
class ISource {
public:
  // Fills up to `count` samples of every channel; returns how many it filled
  // (0 at the end).
  virtual int Fill(std::vector<std::vector<float>>& channels, int count) = 0;
  virtual ~ISource() = default;
};

// A sine at -12 dBFS in every channel plus pink noise at about -30 dBFS, a
// different noise per channel.
class CTestSignal : public ISource {
public:
  CTestSignal(double tone, double rate, double seconds, int channels)
      : m_step(2.0 * std::numbers::pi * tone / rate), m_remaining(long(seconds * rate)),
        m_pink(std::size_t(channels)) {}

  int Fill(std::vector<std::vector<float>>& channels, int count) override {
    const int n = int(std::min<long>(count, m_remaining));
    for (int i = 0; i < n; ++i) {
      const float tone = float(0.25 * std::sin(m_phase));
      m_phase = std::fmod(m_phase + m_step, 2.0 * std::numbers::pi);
      for (std::size_t c = 0; c < channels.size(); ++c)
        channels[c][std::size_t(i)] = tone + 0.05f * m_pink[c].Next(m_random);
    }
    m_remaining -= n;
    return n;
  }

private:
  // Pink noise from white noise through three first-order filters.
  struct CPink {
    float Next(std::minstd_rand& random) {
      const float white = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
      b0 = 0.99765f * b0 + white * 0.0990460f;
      b1 = 0.96300f * b1 + white * 0.2965164f;
      b2 = 0.57000f * b2 + white * 1.0526913f;
      return (b0 + b1 + b2 + white * 0.1848f) * 0.25f;
    }
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
  };

  double m_step;
  double m_phase = 0.0;
  long m_remaining;
  std::minstd_rand m_random{1};
  std::vector<CPink> m_pink;
};

// An audio file read whole: its channel c feeds host channel c, and its last
// channel feeds the host channels beyond its own.
class CFileSource : public ISource {
public:
  CFileSource(const std::string& path, std::optional<double> seconds) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
      throw CFailure{"cannot read " + path + ": " + sf_strerror(nullptr)};
    m_channels = std::max(info.channels, 1);
    m_rate = info.samplerate;
    sf_count_t frames = info.frames;
    if (seconds)
      frames = std::min<sf_count_t>(frames, sf_count_t(*seconds * m_rate));
    m_samples.resize(std::size_t(frames) * std::size_t(m_channels));
    m_frames = long(sf_readf_float(file, m_samples.data(), frames));
    sf_close(file);
  }

  double GetRate() const { return m_rate; }

  int Fill(std::vector<std::vector<float>>& channels, int count) override {
    const int n = int(std::min<long>(count, m_frames - m_position));
    for (int i = 0; i < n; ++i)
      for (std::size_t c = 0; c < channels.size(); ++c) {
        const std::size_t source = std::min<std::size_t>(c, std::size_t(m_channels - 1));
        channels[c][std::size_t(i)] =
            m_samples[std::size_t(m_position + i) * std::size_t(m_channels) + source];
      }
    m_position += n;
    return n;
  }

private:
  int m_channels = 1;
  double m_rate = 0.0;
  long m_frames = 0;
  long m_position = 0;
  std::vector<float> m_samples;
};

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw CFailure{"cannot read " + path};
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad())
    throw CFailure{"cannot read " + path};
  return bytes;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!file)
    throw CFailure{"cannot write " + path};
}

// Renders the whole source on an audio thread of its own, as a host's audio
// engine does; the calling thread, the host's GUI thread, waits for it.
long Stream(CHostedInstance& instance, ISource& source, int block) {
  const int channels = instance.GetProcess().GetInputChannels();
  long rendered = 0;
  std::thread audio([&] {
    std::vector<std::vector<float>> in(std::size_t(channels), std::vector<float>(std::size_t(block), 0.0f));
    std::vector<std::vector<float>> out = in;
    std::vector<float*> inPointers;
    std::vector<float*> outPointers;
    for (int c = 0; c < channels; ++c) {
      inPointers.push_back(in[std::size_t(c)].data());
      outPointers.push_back(out[std::size_t(c)].data());
    }
    for (int n; (n = source.Fill(in, block)) > 0; rendered += n)
      instance.Render(inPointers.data(), outPointers.data(), n);
  });
  audio.join();
  return rendered;
}

const Orrin::Audio::Plugin::IPluginGUIConnections& GetConnections(CHostedInstance& instance) {
  const auto* connections = static_cast<const Orrin::Audio::Plugin::IPluginGUIConnections*>(
      instance.GetProcess().GetExtension(OrrinExt::RTASPlugin::kConnectionsExtension));
  if (!connections || !connections->GetOutputCurveFactories())
    throw CFailure{"the plug-in offers no spectra to read", 1};
  return *connections;
}

// The analysis bins: bin k lies at k × rate / FFT size, up to 22 kHz, for the
// FFT size that the Precision control sets (32 points at 1, doubling per step).
struct CBins {
  double width = 0.0;
  int count = 0;
};

CBins GetBins(CHostedInstance& instance, double rate) {
  const std::optional<double> precision =
      ParseNumber(instance.GetControlText(instance.FindControl("Precision")));
  const int fftSize = 16 << std::clamp(int(precision.value_or(5.0)), 1, 10);
  return CBins{rate / fftSize, int(fftSize / rate * 22000.0 + 0.5) + 1};
}

// Each curve's strongest bin, with the peak's frequency refined between the
// bins by a parabola through the levels of the bin and its neighbours.
void PrintSummary(CHostedInstance& instance, double rate, std::FILE* report) {
  auto& curves = *GetConnections(instance).GetOutputCurveFactories();
  const CBins bins = GetBins(instance, rate);
  for (int c = 0; c < curves.GetCount(); ++c) {
    auto& factory = *curves.GetAt(c);
    const std::unique_ptr<Orrin::Math::IFunction> curve(factory.CreateValue());
    if (!curve)
      continue;
    const auto level = [&](int k) { return double(curve->GetValue(float(k * bins.width))); };
    int peak = 1;
    for (int k = 2; k + 1 < bins.count; ++k)
      if (level(k) > level(peak))
        peak = k;
    const double left = level(peak - 1);
    const double centre = level(peak);
    const double right = level(peak + 1);
    const double curvature = left - 2.0 * centre + right;
    const double offset = curvature < 0.0 ? 0.5 * (left - right) / curvature : 0.0;
    std::fprintf(report, "  %-24s peak %8.1f Hz %7.1f dB\n", factory.GetInfo().GetName(),
                 (peak + offset) * bins.width, centre);
  }
}

// The curves as spectrel-analyse writes them: a header "frequency" and the
// curve names, then one row per analysis bin.
void WriteCsv(CHostedInstance& instance, double rate, const std::string& path) {
  auto& curves = *GetConnections(instance).GetOutputCurveFactories();
  std::vector<std::unique_ptr<Orrin::Math::IFunction>> values;
  std::string header = "frequency";
  for (int c = 0; c < curves.GetCount(); ++c) {
    values.emplace_back(curves.GetAt(c)->CreateValue());
    header.push_back(',');
    header += CsvField(curves.GetAt(c)->GetInfo().GetName());
  }
  const CBins bins = GetBins(instance, rate);

  std::FILE* out = path == "-" ? stdout : std::fopen(path.c_str(), "w");
  if (!out)
    throw CFailure{"cannot write " + path};
  std::fprintf(out, "%s\n", header.c_str());
  for (int k = 0; k < bins.count; ++k) {
    const double frequency = k * bins.width;
    std::string line = Number(frequency);
    for (const auto& curve : values) {
      line.push_back(',');
      line += curve ? Number(curve->GetValue(float(frequency))) : std::string("nan");
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
  if (out != stdout && std::fclose(out) != 0)
    throw CFailure{"cannot write " + path};
}

int Run(const COptions& options) {
  std::unique_ptr<CFileSource> file;
  if (!options.input.empty())
    file = std::make_unique<CFileSource>(options.input, options.seconds);
  const double rate = options.rate ? *options.rate : file ? file->GetRate() : 44100.0;
  std::vector<std::uint8_t> loadChunk;
  if (!options.loadChunk.empty())
    loadChunk = ReadFile(options.loadChunk);
  std::vector<std::uint8_t> compareChunk;
  if (!options.compareChunk.empty())
    compareChunk = ReadFile(options.compareChunk);

  CPlugInLibrary library;
  std::string error;
  if (!library.Load(options.plugin, error))
    throw CFailure{"cannot load the plug-in: " + error};
  const std::unique_ptr<SDK::IPlugInGroup> group(library.NewGroup());
  if (!group)
    throw CFailure{"the plug-in " + options.plugin + " gives no process group", 1};
  SDK::IPlugInEffectType* type = nullptr;
  for (std::int32_t i = 0; i < group->GetEffectTypeCount(); ++i)
    if (group->GetEffectType(i)->GetInputChannels() == (options.mono ? 1 : 2))
      type = group->GetEffectType(i);
  if (!type)
    throw CFailure{std::string("the plug-in has no ") + (options.mono ? "mono" : "stereo") + " type"};
  SDK::TErr result = SDK::kNoErr;
  const std::unique_ptr<CHostedInstance> instance =
      CHostedInstance::Create(*type, std::int32_t(std::lround(rate)), true, result);
  if (!instance)
    throw CFailure{"the plug-in cannot create an instance (error " + std::to_string(result) + ")", 1};

  if (options.list) {
    for (std::int32_t c = 1; c <= instance->GetProcess().GetControlCount(); ++c)
      std::printf("%2d  %-20s %s\n", c, instance->GetControlName(c).c_str(),
                  instance->GetControlText(c).c_str());
    return 0;
  }
  if (!loadChunk.empty() || !options.loadChunk.empty()) {
    if (instance->LoadChunk(OrrinExt::RTASPlugin::kStateChunkID, loadChunk) != SDK::kNoErr)
      throw CFailure{"the plug-in refuses the chunk in " + options.loadChunk, kExitChunkRefused};
  }
  for (const auto& [name, value] : options.settings) {
    const std::int32_t control = instance->FindControl(name.c_str());
    if (control == 0)
      throw CFailure{"the plug-in has no control named \"" + name + "\" (--list shows them)"};
    instance->SetControlText(control, value.c_str());
  }

  const int channels = instance->GetProcess().GetInputChannels();
  std::unique_ptr<ISource> signal;
  if (!file)
    signal = std::make_unique<CTestSignal>(options.tone, rate, options.seconds.value_or(2.0), channels);
  const long samples = Stream(*instance, file ? static_cast<ISource&>(*file) : *signal, options.block);

  // With the CSV on standard output the summary goes to standard error.
  std::FILE* report = options.csv == "-" ? stderr : stdout;
  std::string names = type->GetNames();
  names = names.substr(0, names.find('\n'));
  std::fprintf(report, "%s (%s) at %.0f Hz: %ld samples of %s in blocks of %d\n", names.c_str(),
               options.mono ? "mono" : "stereo", rate, samples,
               file ? options.input.c_str()
                    : ("a " + Number(options.tone) + " Hz tone and pink noise").c_str(),
               options.block);
  std::string controls;
  for (std::int32_t c = 1; c <= instance->GetProcess().GetControlCount(); ++c)
    controls += (c > 1 ? ", " : "") + instance->GetControlName(c) + " " + instance->GetControlText(c);
  std::fprintf(report, "  %s\n", controls.c_str());
  PrintSummary(*instance, rate, report);

  if (!options.csv.empty())
    WriteCsv(*instance, rate, options.csv);
  if (!options.saveChunk.empty()) {
    std::vector<std::uint8_t> chunk;
    if (instance->SaveChunk(OrrinExt::RTASPlugin::kStateChunkID, chunk) != SDK::kNoErr)
      throw CFailure{"the plug-in gives no state chunk", 1};
    WriteFile(options.saveChunk, chunk);
  }
  if (!options.compareChunk.empty()) {
    bool equal = false;
    instance->CompareChunk(compareChunk, equal);
    std::printf("%s\n", equal ? "equal" : "different");
  }
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  try {
    return Run(ParseOptions(argc, argv));
  } catch (const CFailure& failure) {
    std::fprintf(stderr, "spectrel-host: %s\n", failure.message.c_str());
    return failure.status;
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "spectrel-host: %s\n", exception.what());
    return 1;
  }
}
