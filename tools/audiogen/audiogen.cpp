// audiogen: synthesises every clip described in sounds.json into 16-bit WAV
// files plus the catalogue the game loads, then prints what it made.
//   audiogen [--check] <sounds.json> <output folder>
// Everything is rendered and checked before anything is written; --check
// writes nothing and fails when a file in the folder differs from what it renders.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "ClipCheck.h"
#include "Description.h"
#include "JsonFields.h"
#include "SoundRenderer.h"
#include "WavFile.h"

namespace {

using namespace audiogen;

struct Options {
  bool checkOnly = false;
  std::string descriptionPath;
  std::string outputFolder;
};

constexpr const char* kUsage =
    "usage: audiogen [--check] <sounds.json> <output folder>\n"
    "  --check  render and check every sound, write nothing, and fail when\n"
    "           a clip or the catalogue in the output folder differs\n";

// Accepts --check before, between or after the two paths. A false result makes main print the
// usage text; an unknown option also gets its own message first. Any argument starting with a dash
// counts as an option, so a path of that form has to be written like ./-name.
bool ParseOptions(int argc, char** argv, Options& options) {
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--check") {
      options.checkOnly = true;
    } else if (!argument.empty() && argument[0] == '-') {
      std::cerr << "audiogen: unknown option '" << argument << "'\n";
      return false;
    } else {
      positional.push_back(argument);
    }
  }
  if (positional.size() != 2) return false;
  options.descriptionPath = positional[0];
  options.outputFolder = positional[1];
  return true;
}

// The sound pointer refers into Description::sounds, so the description must outlive the clips and
// its list must not change while they exist.
struct Clip {
  const Sound* sound = nullptr;
  std::vector<int16_t> pcm;
  ClipStats stats;
};

// Uses the same write-then-rename steps as WriteWav, so a reader sees either the old text or the
// new. The rename here is the throwing form; its exception ends up in main's general handler.
void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) throw std::runtime_error(temporary.string() + ": cannot be created");
    file << text;
    if (!file) throw std::runtime_error(temporary.string() + ": write failed");
  }
  std::filesystem::rename(temporary, path);
}

void PrintSummary(const std::vector<Clip>& clips, int sampleRate) {
  std::printf("%-18s %-8s %8s %9s %9s  %s\n", "file", "kind", "length", "peak", "rms", "edges");
  size_t totalBytes = 0;
  for (const Clip& clip : clips) {
    const ClipStats& stats = clip.stats;
    char edges[96];
    // A loop is judged by the jump from its last sample to its first, a one-shot by how near to
    // zero it starts and ends, so the last column differs by kind.
    if (clip.sound->loop) {
      std::snprintf(edges, sizeof edges, "seam step %.4f (usual max %.4f)", stats.seamStep, stats.typicalStep);
    } else {
      std::snprintf(edges, sizeof edges, "first %+.4f last %+.4f", stats.firstSample, stats.lastSample);
    }
    std::printf("%-18s %-8s %7.3fs %5.1f dBFS %5.1f dBFS  %s\n", clip.sound->file.c_str(),
                clip.sound->loop ? "loop" : "one-shot", stats.seconds, ToDecibels(stats.peak), ToDecibels(stats.rms),
                edges);
    totalBytes += 44 + clip.pcm.size() * 2;
  }
  std::printf("%zu clips, %.2f MB at %d Hz, 16-bit mono\n", clips.size(), totalBytes / 1e6, sampleRate);
}

// Adds the header that EncodeWav writes to two bytes per sample: a clip of 1000 samples counts as
// 2044. The catalogue is not part of this sum, so it does not count towards the budget.
size_t TotalBytes(const std::vector<Clip>& clips) {
  size_t total = 0;
  for (const Clip& clip : clips) total += 44 + clip.pcm.size() * 2;
  return total;
}

// A file that is missing or cannot be opened counts as different. Binary mode matters because
// newline translation would alter the bytes on some platforms.
bool SameBytes(const std::filesystem::path& path, const std::string& expected) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return bytes == expected;
}

// Names every committed file that is missing or differs from what was rendered.
bool CommittedFilesMatch(const Options& options, const Description& description, const std::vector<Clip>& clips,
                         const nlohmann::ordered_json& catalogue) {
  const std::filesystem::path folder = options.outputFolder;
  bool match = true;
  // Records a mismatch and carries on, so one run lists all the files that differ instead of
  // stopping at the first.
  auto compare = [&](const std::string& name, const std::string& expected) {
    if (SameBytes(folder / name, expected)) return;
    std::cerr << "audiogen: " << (folder / name).string() << " differs from what sounds.json renders\n";
    match = false;
  };
  for (const Clip& clip : clips) compare(clip.sound->file, EncodeWav(clip.pcm, description.sampleRate));
  // The indent and the final newline must stay the same as in WriteOutputs, or a check straight
  // after a write would report a difference.
  compare("catalogue.json", catalogue.dump(2) + "\n");
  return match;
}

// Writes every clip and reads each back whole, then the catalogue last.
void WriteOutputs(const Options& options, const Description& description, const std::vector<Clip>& clips,
                  const nlohmann::ordered_json& catalogue) {
  const std::filesystem::path folder = options.outputFolder;
  std::filesystem::create_directories(folder);
  for (const Clip& clip : clips) {
    const std::string path = (folder / clip.sound->file).string();
    WriteWav(path, clip.pcm, description.sampleRate);
    if (!SameBytes(path, EncodeWav(clip.pcm, description.sampleRate)))
      throw std::runtime_error(path + ": reads back differently from what was written");
  }
  // A clip that fails to write or read back throws before this point, so the previous catalogue
  // stays in place, although clips already written have been replaced.
  WriteTextFile(folder / "catalogue.json", catalogue.dump(2) + "\n");
}

// Returns the exit status: 0 when the files were written or match, 1 when a check failed. Errors
// that prevent rendering leave as exceptions, so a sound that RenderSound rejects ends the run at
// once, while the verdicts on rendered clips are gathered.
int Run(const Options& options) {
  const Description description = LoadDescription(options.descriptionPath);
  nlohmann::ordered_json catalogue;
  try {
    // Built before any rendering, so a mistake found here shows up without waiting for the clips.
    // The path is added on rethrow because BuildCatalogue receives just the parsed description.
    catalogue = BuildCatalogue(description);
  } catch (const DescriptionError& error) {
    throw DescriptionError(options.descriptionPath + ": " + error.what());
  }

  std::vector<Clip> clips;
  bool failed = false;
  // Must iterate by reference: the clip keeps the address of this element after the loop has
  // ended.
  for (const Sound& sound : description.sounds) {
    const RenderedSound rendered = RenderSound(sound, description);
    Clip clip;
    clip.sound = &sound;
    clip.pcm = ToPcm16(rendered.samples);
    // Measures the rounded 16-bit samples, not the doubles, so the verdict is about what will be
    // in the file. The cut tail has to be passed along because those samples are already gone.
    clip.stats = MeasureClip(clip.pcm, description.sampleRate, rendered.cutTail);
    const Verdict verdict = JudgeClip(sound, clip.stats);
    for (const std::string& warning : verdict.warnings) std::cerr << "audiogen: warning: " << warning << "\n";
    for (const std::string& error : verdict.errors) std::cerr << "audiogen: " << error << "\n";
    // Warnings are printed but do not fail the run; errors do, after the remaining sounds have
    // been judged too.
    failed = failed || !verdict.errors.empty();
    clips.push_back(std::move(clip));
  }
  PrintSummary(clips, description.sampleRate);
  // Without a budget in the description there is no limit; a total exactly equal to the budget
  // passes.
  if (description.budgetBytes && TotalBytes(clips) > *description.budgetBytes) {
    std::cerr << "audiogen: the clips take " << TotalBytes(clips) << " bytes, over the budget of "
              << static_cast<size_t>(*description.budgetBytes) << "\n";
    failed = true;
  }
  // This gate stands ahead of both modes, so --check also fails on a bad clip even when the folder
  // matches.
  if (failed) {
    std::cerr << "audiogen: checks failed; nothing was written\n";
    return 1;
  }
  if (options.checkOnly) {
    if (!CommittedFilesMatch(options, description, clips, catalogue)) {
      std::cerr << "audiogen: run it without --check to write them again\n";
      return 1;
    }
    std::printf("%s: every clip and the catalogue match\n", options.outputFolder.c_str());
    return 0;
  }
  WriteOutputs(options, description, clips, catalogue);
  std::printf("wrote %zu clips and catalogue.json to %s\n", clips.size(), options.outputFolder.c_str());
  return 0;
}

}  // namespace

// Exit status 2 means the command line was wrong; 1 covers failed checks and any exception, and 0
// is success.
int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    return Run(options);
  } catch (const DescriptionError& error) {
    std::cerr << "audiogen: " << error.what() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "audiogen: " << error.what() << "\n";
  }
  return 1;
}
