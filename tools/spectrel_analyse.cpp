// spectrel-analyse: runs the plug-in's analyser over two-channel audio and
// writes its twelve curves as they stand after the last output refresh.
//
//   spectrel-analyse (--input FILE | --tone HZ) [options]
//
//   --input FILE        audio file (any format libsndfile reads; "-" or a pipe
//                       such as /dev/stdin or <(...) is read as a stream); a mono
//                       file feeds both inputs, a file of more channels its first two
//   --tone HZ           a sine on both inputs
//   --amplitude A       amplitude of the tone (default 1)
//   --rate HZ           sample rate of the tone (default 44100)
//   --seconds S         length of the tone (default 2)
//   --set NAME=VALUE    an analyser parameter by its name (repeatable), read as
//                       spectrel-host reads it (tools/ParamSettings.h): a number
//                       with the parameter's unit or without ("Release=2 s",
//                       "Speed=150 %", "Precision=7") or a label in any case
//                       ("Stereo Mode=Mid-Side")
//   --block N           samples per block (default 512)
//   --refresh HZ        output refreshes a second (default 50)
//   --csv FILE          where the curves go ("-", the default: standard output):
//                       a header "frequency" and the curve names, then one row
//                       per analysis bin: its frequency in Hz and each curve's
//                       value there in dB
//
// Exit status: 0 on success; 2 for bad arguments and for files that cannot be
// read or written or hold no samples; 3 when the analyser refuses the set-up
// (a sample rate at which it would need more than 2^20 bins for the
// Precision); 1 on an unexpected error. Every failure prints a one-line
// message on standard error.

#include "tools/CommandLineFiles.h"
#include "tools/CsvText.h"
#include "tools/OutputFile.h"
#include "tools/ParamSettings.h"
#include "tools/SoundFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/AudioStream.h"
#include "dsp/OutputDataSync.h"
#include "dsp/ParamsValues.h"
#include "dsp/analyser/SpectrelMulti.h"

using namespace Orrin::Audio::DSP;
using PluginsFilters::CSpectrelMulti;

namespace {

using OrrinTools::CsvField;
using OrrinTools::Number;
using OrrinTools::ParseNumber;


constexpr int kUnexpectedError = 1;
constexpr int kUsageError = 2;
constexpr int kSetupRefused = 3;

// A failure to report on one line, with its exit status.
struct CFailure {
  std::string message;
  int status = kUsageError;
};

// The highest sample rate taken, from --rate or from a file.
constexpr double kHighestRate = 1e6;

struct COptions {
  std::string input;
  std::optional<double> tone;
  double amplitude = 1.0;
  std::optional<double> rate;
  double seconds = 2.0;
  OrrinTools::CSettings settings;
  int block = 512;
  double refreshRate = 50.0;
  std::string csv = "-";
};

double NumberArgument(const char* option, std::string_view text, double min, double max, bool whole = false) {
  const std::optional<double> value = ParseNumber(text);
  if (!value || *value < min || *value > max || (whole && *value != std::floor(*value)))
    throw CFailure{std::string(option) + " wants " + (whole ? "a whole number" : "a number") + " from " +
                   Number(min) + " to " + Number(max) + ", not \"" + std::string(text) + "\""};
  return *value;
}

COptions ParseArguments(int argc, char** argv) {
  COptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (i + 1 >= argc)
      throw CFailure{"missing value after " + std::string(option) + " (see --help)"};
    const std::string_view value = argv[++i];
    if ((option == "--input" || option == "--csv") && value.empty())
      throw CFailure{OrrinTools::RefuseEmptyName(option, value)};
    if (option == "--input")
      options.input = value;
    else if (option == "--tone")
      options.tone = NumberArgument("--tone", value, 1e-3, 1e6);
    else if (option == "--amplitude")
      options.amplitude = NumberArgument("--amplitude", value, -1e6, 1e6);
    else if (option == "--rate")
      options.rate = NumberArgument("--rate", value, 1000.0, kHighestRate);
    else if (option == "--seconds")
      options.seconds = NumberArgument("--seconds", value, 1e-3, 86400.0);
    else if (option == "--block")
      options.block = static_cast<int>(NumberArgument("--block", value, 1.0, 1 << 20, true));
    else if (option == "--refresh")
      options.refreshRate = NumberArgument("--refresh", value, 0.01, 1e4);
    else if (option == "--csv")
      options.csv = value;
    else if (option == "--set") {
      std::string refusal;
      if (!OrrinTools::AddSetting(value, options.settings, refusal))
        throw CFailure{refusal};
    } else
      throw CFailure{"unknown option " + std::string(option) + " (see --help)"};
  }
  if (options.input.empty() == !options.tone)
    throw CFailure{"give either --input FILE or --tone HZ (see --help)"};
  if (!options.input.empty() && options.rate)
    throw CFailure{"--rate applies to --tone; a file plays at its own rate"};
  return options;
}

CParamsValues ParameterValues(const CSpectrelMulti& filter, const COptions& options) {
  const IConstParamsInfo& params = filter.GetInputParamsInfo();
  CParamsValues values(params.GetCount());
  for (int i = 0; i < params.GetCount(); ++i)
    values.SetValue(i, params.GetAt(i)->GetDefault());
  for (const auto& [name, text] : options.settings) {
    int index = 0;
    while (index < params.GetCount() && name != params.GetAt(index)->GetName())
      ++index;
    if (index == params.GetCount())
      throw CFailure{"the analyser has no parameter named \"" + name + "\""};
    double value = 0.0;
    std::string refusal;
    if (!OrrinTools::ReadSetting(*params.GetAt(index), name, text, value, refusal))
      throw CFailure{refusal};
    values.SetValue(index, static_cast<float>(value));
  }
  return values;
}

// The source of the two input channels, a block at a time.
class ISource {
public:
  virtual double GetRate() const = 0;
  // Fills up to `count` samples of each channel; the number filled, 0 at the end.
  virtual int Read(float* left, float* right, int count) = 0;
  virtual ~ISource() = default;
};

class CToneSource : public ISource {
public:
  CToneSource(double frequency, double amplitude, double rate, double seconds)
      : m_step(2.0 * std::numbers::pi * frequency / rate), m_amplitude(amplitude), m_rate(rate),
        m_remaining(std::llround(seconds * rate)) {}

  double GetRate() const override { return m_rate; }
  int Read(float* left, float* right, int count) override {
    const int n = static_cast<int>(std::min<long long>(count, m_remaining));
    for (int i = 0; i < n; ++i, ++m_time)
      left[i] = right[i] = static_cast<float>(m_amplitude * std::sin(m_step * static_cast<double>(m_time)));
    m_remaining -= n;
    return n;
  }

private:
  double m_step, m_amplitude, m_rate;
  long long m_remaining;
  long long m_time = 0;
};

// A file without a single sample is refused.
class CFileSource : public ISource {
public:
  explicit CFileSource(const std::string& path) {
    std::string error;
    const OrrinTools::CInterruptedRead interruption("spectrel-analyse", path);
    if (!m_file.Open(path, error))
      throw CFailure{error};
    error = OrrinTools::RefuseRateAbove(path, m_file.GetRate(), static_cast<int>(kHighestRate));
    if (!error.empty())
      throw CFailure{error};
  }

  double GetRate() const override { return m_file.GetRate(); }
  int Read(float* left, float* right, int count) override {
    const int channels = m_file.GetChannels();
    const int n = m_file.Read(m_frames, count);
    for (int i = 0; i < n; ++i) {
      left[i] = m_frames[static_cast<size_t>(i * channels)];
      right[i] = m_frames[static_cast<size_t>(i * channels + (channels > 1 ? 1 : 0))];
    }
    return n;
  }

private:
  OrrinTools::CSoundFile m_file;
  std::vector<float> m_frames;
};

// Runs the filter over the source in blocks, refreshing its outputs at the
// refresh rate as the host does.
void Analyse(CSpectrelMulti& filter, ISource& source, const COptions& options) {
  bool reset = true;
  filter.Setup(source.GetRate(), reset);
  filter.SetParams(ParameterValues(filter, options));
  if (filter.GetAnalyzer(1).GetBinsCount() == 0)
    throw CFailure{"the analyser refuses to work at " + Number(source.GetRate()) +
                       " Hz with its Precision: it would need more than 2^20 bins",
                   kSetupRefused};

  COutputDataSync sync;
  sync.SetRefreshRate(options.refreshRate);
  sync.SetSampleRate(source.GetRate());
  std::vector<float> left(static_cast<size_t>(options.block)), right(left.size());
  CAudioStream views[2];
  CAudioStreams streams(views, 2);
  CProcessData block;
  block.inputs = &streams;
  block.outputs = &streams;
  while (const int n = source.Read(left.data(), right.data(), options.block)) {
    views[0].Set(left.data(), n);
    views[1].Set(right.data(), n);
    block.samplesCount = n;
    filter.Process(block);
    sync.AddSamples(n);
    if (sync.IsUpdateDue()) {
      sync.ResetCounter();
      filter.UpdateOutputs();
    }
  }
}

void WriteCsv(CSpectrelMulti& filter, double rate, std::string& out) {
  const IConstCurvesInfo& names = filter.GetOutputCurvesInfo();
  IOutputCurves& curves = filter.GetOutputCurves();
  out = "frequency";
  for (int c = 0; c < names.GetCount(); ++c) {
    out.push_back(',');
    out += CsvField(names.GetAt(c)->GetName());
  }
  out.push_back('\n');
  const Orrin::Audio::DSP::Algorithm::CFFTAnalyzer& analyser = filter.GetAnalyzer(1);
  for (int k = 0; k < analyser.GetBinsCount(); ++k) {
    const double frequency = k * rate / analyser.GetFFTSize();
    out += Number(frequency);
    for (int c = 0; c < curves.GetCount(); ++c) {
      out.push_back(',');
      out += Number(curves.GetValue(c).GetValue(static_cast<float>(frequency)));
    }
    out.push_back('\n');
  }
}

void PrintUsage() {
  std::puts("usage: spectrel-analyse (--input FILE | --tone HZ) [--amplitude A] [--rate HZ] [--seconds S]\n"
            "                        [--set NAME=VALUE]... [--block N] [--refresh HZ] [--csv FILE|-]\n"
            "Runs the analyser over two-channel audio and writes its twelve curves, one row per\n"
            "analysis bin, as CSV.\n"
            "\n"
            "  --input FILE          an audio file that libsndfile reads (\"-\" for standard input; a\n"
            "                        pipe such as /dev/stdin or <(...) is read as a stream as well);\n"
            "                        a mono file feeds both inputs, a file of more channels its first two\n"
            "  --tone HZ             a sine on both inputs\n"
            "  --amplitude A         the tone's amplitude (default 1)\n"
            "  --rate HZ             the tone's sample rate (default 44100)\n"
            "  --seconds S           the tone's length (default 2)");
  std::fputs(OrrinTools::kSetHelp, stdout);
  std::puts("  --block N             samples per block (default 512)\n"
            "  --refresh HZ          output refreshes a second (default 50)\n"
            "  --csv FILE|-          where the curves go (\"-\", the default: standard output): a\n"
            "                        header \"frequency\" and the curve names, then one row per\n"
            "                        analysis bin: its frequency in Hz and each curve's value in dB\n"
            "\n"
            "Exit status: 0 on success; 2 for bad arguments and files that cannot be read or\n"
            "written or hold no samples; 3 when the analyser refuses the sample rate for its\n"
            "Precision (it would need more than 2^20 bins); 1 on an unexpected error.");
}

} // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage();
    return 0;
  }
  try {
    const COptions options = ParseArguments(argc, argv);
    std::unique_ptr<ISource> source;
    if (options.tone)
      source = std::make_unique<CToneSource>(*options.tone, options.amplitude, options.rate.value_or(44100.0),
                                             options.seconds);
    else
      source = std::make_unique<CFileSource>(options.input);
    CSpectrelMulti filter;
    Analyse(filter, *source, options);

    std::string csv, why;
    WriteCsv(filter, source->GetRate(), csv);
    if (!OrrinTools::WriteOutput(options.csv, csv, why, OrrinTools::EDash::kStandardOutput))
      throw CFailure{"cannot write " + options.csv + ": " + why};
  } catch (const CFailure& failure) {
    std::fprintf(stderr, "spectrel-analyse: %s\n", Orrin::Core::EscapeControlBytes(failure.message).c_str());
    return failure.status;
  } catch (const std::exception& exception) {
    std::fprintf(stderr, "spectrel-analyse: %s\n", Orrin::Core::EscapeControlBytes(exception.what()).c_str());
    return kUnexpectedError;
  } catch (...) {
    std::fprintf(stderr, "spectrel-analyse: unexpected failure\n");
    return kUnexpectedError;
  }
  return 0;
}
