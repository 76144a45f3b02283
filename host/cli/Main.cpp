// stargarden — renders any FFGL 1.x or 2.x effect offline and plays one live.
//
//   stargarden list [--json]
//   stargarden info tunnel [--json]
//   stargarden render tunnel --input clip.mp4 --set "Delay mode=0.2" --output out/clip.mp4
//   stargarden render tunnel QZPassThrough boxes --set "boxes:Count X=0.5"
//   stargarden gallery
//   stargarden live tunnel --input camera --preset presets/QZTunnel.json
//   stargarden live tunnel --osc 9000 --midi
//   stargarden check tunnel tunnel2 path/to/Plugin.so --strictness 10 --junit out/check.xml
//   stargarden --version
//
// Every failure prints one line "stargarden: …" on standard error and exits 2
// (check: 1 when a check failed);
// Ctrl-C (or SIGTERM) stops a render or live, removes its unfinished files and
// exits 130, within a short grace even while a plugin never returns (Watchdog.h);
// a plugin that crashes during a frame, or runs past --plugin-timeout, ends it
// with exit status 2, its files removed.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include "check/CheckChild.h"
#include "child/ChildProcess.h"
#include "child/PluginHost.h"
#include "cli/CheckCommand.h"
#include "cli/Arguments.h"
#include "cli/Describe.h"
#include "cli/Version.h"
#include "cli/Watchdog.h"
#include "core/GlContext.h"
#include "core/PluginCrash.h"
#include "core/Report.h"
#include "core/Settings.h"
#include "live/Live.h"
#include "live/Presets.h"
#include "media/Media.h"
#include "render/Chain.h"
#include "render/Effects.h"
#include "render/Gallery.h"
#include "render/Render.h"

namespace {

// A number from low (or above it) to high. CLI11's own checks let "nan" through
// and answer "0" with the whole range of a double.
CLI::Validator Number(double low, bool lowIncluded, double high, const std::string& what) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        bool inRange = (lowIncluded ? value >= low : value > low) && value <= high;  // false for nan
        return !text.empty() && *end == '\0' && inRange ? "" : "\"" + text + "\" must be " + what;
      },
      what);
}

// What the libraries report reaches the console here: results on standard
// output, everything else on standard error (a plugin's own lines too, so
// they never mix with a result such as info --json). A warning during a render
// (an isolated plugin lost) starts below the progress line, which goes on after it.
void PrintReport(Message kind, const std::string& text) {
  static std::atomic<bool> progressShown{false};  // the encoder's thread reports progress, the GL thread warnings
  if (progressShown.exchange(kind == Message::kProgress) && kind != Message::kProgress) std::fputc('\n', stderr);
  switch (kind) {
    case Message::kNote: std::printf("%s\n", text.c_str()); break;
    case Message::kWarning: std::fprintf(stderr, "warning: %s\n", text.c_str()); break;
    case Message::kError: std::fprintf(stderr, "stargarden: %s\n", text.c_str()); break;
    case Message::kStep: std::fprintf(stderr, "%s\n", text.c_str()); break;
    case Message::kProgress: std::fprintf(stderr, "\r%s", text.c_str()); break;
    case Message::kProgressEnd: break;  // the line was ended above
    case Message::kPluginLine: std::fprintf(stderr, "%s\n", text.c_str()); break;
  }
}

// A plugin that crashes during a frame ends the command with one line, exit
// status 2 and its unfinished files removed. Only async-signal-safe calls here.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousActions[std::size(kCrashSignals)];

void PluginCrashed(int signal) {
  const char* plugin = CrashedPlugin();
  if (!plugin) {  // not in a plugin: the host's own fault, left to the handler before (a sanitizer's) or the default
    for (size_t i = 0; i < std::size(kCrashSignals); ++i)
      if (kCrashSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    raise(signal);
    return;
  }
  RemoveUnfinishedFiles();
  char frame[12], *digit = frame + sizeof frame;
  *--digit = '\0';
  int n = CrashedFrame();
  do {
    *--digit = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  const char* name = signal == SIGSEGV ? "SIGSEGV" : signal == SIGBUS ? "SIGBUS" : signal == SIGFPE ? "SIGFPE"
                     : signal == SIGILL ? "SIGILL" : "SIGABRT";
  for (const char* part : {"stargarden: ", plugin, " crashed with ", name, " at frame ", static_cast<const char*>(digit),
                           "\n"})
    if (write(STDERR_FILENO, part, std::strlen(part)) < 0) break;
  _exit(2);
}

// Everything the command line can hold, filled in by CLI11.
struct Options {
  std::string pluginFolder = PluginFolder();
  bool quietPlugins = false;
  bool json = false;
  std::string effect;                      // info
  std::string size, preset;                // render and live
  std::vector<std::string> sets;           // render and live
  RenderJob job;                           // render
  std::string input = "pattern", input2 = "pattern";
  std::vector<std::string> effects;        // render and live
  bool bench = false;
  double renderPluginTimeout = 0;          // seconds; 0: no limit
  double livePluginTimeout = kLivePluginTimeout;
  LiveOptions live;                        // live
  std::string midiPort;
  CLI::Option* midi = nullptr;
  std::string galleryFolder = "out/gallery";
  bool galleryFfgl2 = false;
  CheckCommand check;
  CLI::App *list = nullptr, *info = nullptr, *render = nullptr, *liveCommand = nullptr, *gallery = nullptr,
           *checkCommand = nullptr;
};

// What info and live take: either generation of FFGL plugin.
constexpr const char* kEffectHelp =
    "Short name (tunnel, boxes, …; tunnel2, … for the FFGL 2.1 forms) or plugin file, FFGL 1.x or 2.x";

// --plugin-timeout of render and live: one deadline for every plugin, in
// process (the watchdog ends the command) or isolated (its child is ended).
void AddPluginTimeout(CLI::App& command, double& seconds, const std::string& byDefault) {
  command
      .add_option("--plugin-timeout", seconds,
                  "Seconds a plugin may take over a call: past them a plugin in this process ends the command, "
                  "an isolated one counts as hung (default: " + byDefault + ")")
      ->option_text("SECONDS")
      ->check(Number(0, false, 1e6, "a number of seconds above 0, at most 1000000"));
}

void AddListAndInfo(CLI::App& app, Options& o) {
  o.list = app.add_subcommand("list", "The pack's effects and their plugin files");
  o.list->add_flag("--json", o.json, "One JSON document instead of text");
  o.info = app.add_subcommand("info", "Information record and parameters of an effect");
  o.info->add_option("effect", o.effect, kEffectHelp)->required();
  o.info->add_flag("--json", o.json, "One JSON document instead of text, with the exact bytes of every name");
}

// --isolate of render and live.
void AddIsolation(CLI::App* command, Isolate& isolate, const std::string& choices) {
  const std::map<std::string, Isolate> names{{"none", Isolate::kNone}, {"others", Isolate::kOthers},
                                             {"all", Isolate::kAll}};
  command->add_option("--isolate", isolate, "Plugins run in child processes of their own: " + choices)
      ->transform(CLI::CheckedTransformer(names));
}

void AddRender(CLI::App& app, Options& o) {
  CLI::App* render = o.render =
      app.add_subcommand("render", "Render an effect, or a chain of them, into a video or PNG files");
  RenderJob& job = o.job;
  render->add_option("effects", o.effects,
                     "Short names (tunnel, boxes, …; tunnel2, … for the FFGL 2.1 forms) or plugin files, FFGL 1.x "
                     "or 2.x: a chain, in order")
      ->required();
  render->add_option("--input,-i", o.input, "Video, still image, image sequence (name_%04d.png) or 'pattern'");
  render->add_option("--input2", o.input2, "A mixer's second input, the same forms (default 'pattern')");
  render->add_flag("--pot-textures", job.powerOfTwoTextures,
                   "Input textures padded to powers of two, as hosts without non-power-of-two textures had");
  render->add_option("--output,-o", job.output,
                     "NAME.mp4 (.mov, .mkv, .webm), NAME.png (one per frame), default out/EFFECT.mp4");
  render->add_option("--size,-s", o.size, "WIDTHxHEIGHT (default: the input's size, 640x360 for the pattern)");
  render->add_option("--frames,-n", job.frames, "Frame count (default: the whole input, 90 for the pattern)")
      ->check(Number(0, false, INT_MAX, "a whole number above 0"));
  render->add_option("--fps", job.fps, "Frames per second (default: the input's rate, 30)")
      ->check(Number(0.001, true, 1000, "a number of frames per second from 0.001 to 1000"));
  render->add_option("--set", o.sets,
                     "\"Name=value\", a ramp \"Name=start:end\" or an event \"Name@FRAME\", for the first effect with "
                     "that parameter, or \"EFFECT:Name=value\" (short name, plugin file name, position 1, 2, …); "
                     "repeatable")
      ->allow_extra_args(false);  // one value per --set, so a positional may follow
  render->add_option("--bpm", job.bpm, "Tempo told to FFGL 2.x plugins with the bar phase, every frame (default 120)")
      ->check(Number(0, false, 1000, "a tempo above 0, at most 1000 beats a minute"));
  render->add_option("--seek", job.seek, "Start this many seconds into the input")
      ->check(Number(0, true, 1e9, "a number of seconds from 0 to 1000000000"));
  render->add_option("--codec", job.codec, "h264, vp9, hap, hap-alpha, hap-q, prores, prores-4444, png, qtrle "
                                           "(default: h264; vp9 for .webm)");
  render->add_option("--quality", job.quality, "low, medium, high (default) or best, in the codec's own terms");
  render->add_flag("--no-audio", "Leave out the input's sound")->each([&](const std::string&) { job.audio = false; });
  render->add_flag("--bench", o.bench, "Print frames per second and the time of each step");
  render->add_flag("--quiet,-q", "No progress line")->each([&](const std::string&) { job.progress = false; });
  render->add_option("--preset", o.preset, "A preset file (as live saves them) for its effect; --set overrides it");
  AddPluginTimeout(*render, o.renderPluginTimeout, "no limit in process; ten frames' time, at least 2, isolated");
  AddIsolation(render, job.isolate,
               "none (default, fastest), others (every plugin not of the pack) or all; a crash or hang of one "
               "then ends only its child");
  const std::map<std::string, bool> onCrash{{"stop", false}, {"bypass", true}};
  render->add_option("--on-crash", job.bypassLost,
                     "When an isolated plugin crashes or hangs: stop (default: one line, status 2, no files) or "
                     "bypass (its input passes through, it restarts; the bypassed frames listed at the end)")
      ->transform(CLI::CheckedTransformer(onCrash));
}

void AddLiveAndGallery(CLI::App& app, Options& o) {
  LiveOptions& live = o.live;
  CLI::App* command = o.liveCommand =
      app.add_subcommand("live", "Play an effect, or a chain of them, in a window, with the parameters on a panel");
  command->add_option("effects", o.effects, "Short names (tunnel, boxes, …) or plugin files: a chain, in order")
      ->required();
  command->add_option("--input,-i", live.input, "'pattern' (default), a file played in a loop, 'camera' "
                                                "(/dev/video0) or 'camera:DEVICE'");
  command->add_option("--size,-s", o.size, "WIDTHxHEIGHT (default: the input's size, 640x360 for the pattern)");
  command->add_option("--preset", o.preset, "A preset file for the effect or the chain; --set overrides it");
  command->add_option("--set", o.sets,
                      "As render's: \"Name=value\" (an option, text or colour as render takes them), a ramp "
                      "\"Name=start:end\" over --frames, or an event \"Name@FRAME\" of the session, for the first "
                      "effect with that parameter or \"EFFECT:Name=value\"; repeatable")
      ->allow_extra_args(false);
  command->add_option("--bpm", live.bpm, "Tempo told to FFGL 2.x plugins (default 120)")
      ->check(Number(0, false, 1000, "a tempo above 0, at most 1000 beats a minute"));
  command->add_option("--frames,-n", live.frames, "Stop after this many frames, drawn as fast as they can be")
      ->check(Number(0, false, INT_MAX, "a whole number above 0"));
  command->add_option("--screenshot", live.screenshot, "Save the window after the last frame as this PNG");
  command->add_option("--save-preset", live.savePreset, "Save every parameter as a preset file at the end");
  command->add_option("--osc", live.oscPort, "Take OSC messages on this UDP port (/1/Count_rings 0.9, /query, …)")
      ->check(Number(1, true, 65535, "a port from 1 to 65535"));
  command->add_option("--osc-host", live.oscHost,
                      "Address --osc listens on (default 127.0.0.1, this machine only; 0.0.0.0 lets anyone on "
                      "the network play the session)");
  o.midi = command->add_option("--midi", o.midiPort, "Take MIDI from every input port, or those whose name holds PORT")
               ->expected(0, 1);
  live.isolate = Isolate::kOthers;
  AddIsolation(command, live.isolate,
               "none, others (default: every plugin not of the pack) or all; a crash or hang of one bypasses "
               "its effect, shown on the panel with a Restart button, and the session goes on");
  char liveDefault[32];
  std::snprintf(liveDefault, sizeof liveDefault, "%g", kLivePluginTimeout);
  AddPluginTimeout(*command, o.livePluginTimeout, liveDefault);

  o.gallery = app.add_subcommand("gallery", "Every effect on the test pattern: clips and a contact sheet");
  o.gallery->add_option("--output,-o", o.galleryFolder, "Folder for the clips and gallery.png (default out/gallery)");
  o.gallery->add_flag("--ffgl2", o.galleryFfgl2, "The effects' FFGL 2.1 forms (tunnel2, …) instead of the 1.5 plugins");
}

void AddCheck(CLI::App& app, Options& o) {
  CheckCommand& check = o.check;
  CLI::App* command = o.checkCommand =
      app.add_subcommand("check", "Check FFGL plugins as hosts load them: exit status 1 when a check fails");
  command->add_option("plugins", check.plugins, "Short names of the pack (tunnel, tunnel2, …) or plugin files")
      ->required();
  command->add_option("--strictness", check.options.strictness,
                      "1 to 10 (default 5): frames, cycles, random calls and sizes grow with it")
      ->check(Number(1, true, 10, "a whole number from 1 to 10"));
  command->add_option("--only", check.only, "Run only this group (load, parameters, instances, opengl, pictures, "
                                            "robustness, timing); repeatable")
      ->allow_extra_args(false);
  command->add_option("--skip", check.skip, "Leave this group out; repeatable")->allow_extra_args(false);
  command->add_flag("--json", check.json, "One JSON document instead of text");
  command->add_option("--junit", check.junit, "Also write the checks as JUnit XML to this file, for CI");
  command->add_option("--seed", check.options.seed, "Seed of the random calls (default 1), printed in every report");
  command->add_option("--budget-ms", check.options.budgetMs,
                      "Time of a 1280x720 frame past which timing warns (default 16.7, a frame at 60 fps)")
      ->check(Number(0, false, 1e6, "a number of milliseconds above 0"));
  command->add_option("--hang-seconds", check.hangSeconds,
                      "Time without progress after which a group is taken as hung, at strictness 5 (default 60)")
      ->check(Number(0, false, 1e6, "a number of seconds above 0"));
  command->add_flag("--in-process", check.inProcess,
                    "Run the groups in this process, for a debugger: a crash ends the command");
}

// Ctrl-C and SIGTERM stop a render; past a file-size limit a write fails
// (EFBIG) and the render stops with its message and removes its files,
// instead of the signal ending the command; a plugin's crash ends it (PluginCrashed).
void CatchSignals() {
  for (int signal : {SIGINT, SIGTERM}) {
    auto previous = std::signal(signal, [](int) {
      RequestStop();
      Watchdog::Interrupt();
    });
    if (previous == SIG_IGN) std::signal(signal, SIG_IGN);  // a background job keeps ignoring Ctrl-C
  }
  std::signal(SIGXFSZ, SIG_IGN);
  for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
    struct sigaction crashed = {};
    crashed.sa_handler = PluginCrashed;
    sigaction(kCrashSignals[i], &crashed, &previousActions[i]);
  }
}

void RunRender(Options& o) {
  RenderJob& job = o.job;
  std::string stem;  // out/tunnel, out/tunnel-QZPassThrough
  for (const std::string& e : o.effects) {
    job.plugins.push_back(ResolvePlugin(e, o.pluginFolder));
    std::string name = ShortName(job.plugins.back()) == e ? e : PluginStem(job.plugins.back());
    stem += (stem.empty() ? "out/" : "-") + name;
  }
  job.outputStem = stem;
  if (o.input != "pattern") job.input = o.input;
  if (o.input2 != "pattern") job.input2 = o.input2;
  if (!o.size.empty()) {
    Size s = ParseSize(o.size);
    job.width = s.width;
    job.height = s.height;
  }
  if (!o.preset.empty()) {
    const Preset p = ReadPreset(o.preset, job.plugins);
    job.settings = p.Settings();  // addressed to the preset's effects of the chain
    job.bypassed = p.Bypassed();
  }
  for (const std::string& s : o.sets) job.settings.push_back(ParseSetting(s));
  job.isolation.timeout = o.renderPluginTimeout;  // 0: the isolated links' own default
  GlContext context;
  RenderResult result = Render(job);
  const std::vector<std::string>& files = result.files;
  if (files.size() == 1)
    std::printf("wrote %s\n", files[0].c_str());
  else
    std::printf("wrote %s … %s\n", files.front().c_str(), files.back().c_str());
  if (o.bench) std::printf("%s\n", BenchReport(result).c_str());
}

void RunLiveCommand(Options& o) {
  LiveOptions& live = o.live;
  for (const std::string& e : o.effects) live.plugins.push_back(ResolvePlugin(e, o.pluginFolder));
  live.pluginFolder = o.pluginFolder;
  if (!o.size.empty()) live.size = ParseSize(o.size);
  if (!o.preset.empty()) {
    const Preset p = ReadPreset(o.preset, live.plugins);
    live.settings = p.Settings();
    live.bypassed = p.Bypassed();
    live.mappings = p.mappings.value_or(std::vector<MidiMapping>{});
  }
  for (const std::string& s : o.sets) live.settings.push_back(ParseSetting(s));
  if (o.midi->count() > 0) live.midi = o.midiPort;
  live.isolation.timeout = o.livePluginTimeout;
  RunLive(live);
}

// The seconds a plugin may take over a frame in this command; 0: no limit.
double PluginTimeout(const CLI::App& app, const Options& o) {
  if (app.got_subcommand(o.render)) return o.renderPluginTimeout;
  return app.got_subcommand(o.liveCommand) ? o.livePluginTimeout : 0;
}

// The exit status of a command that went through.
int Run(CLI::App& app, Options& o) {
  if (app.got_subcommand(o.list)) {
    List(o.pluginFolder, o.json);
  } else if (app.got_subcommand(o.info)) {
    Info(ResolvePlugin(o.effect, o.pluginFolder), o.json);
  } else if (app.got_subcommand(o.render)) {
    RunRender(o);
  } else if (app.got_subcommand(o.liveCommand)) {
    RunLiveCommand(o);
  } else if (app.got_subcommand(o.checkCommand)) {
    return RunCheckCommand(o.check, o.pluginFolder);
  } else if (app.got_subcommand(o.gallery)) {
    GlContext context;
    for (const std::string& file : RenderGallery(o.pluginFolder, o.galleryFolder, o.galleryFfgl2)) std::printf("wrote %s\n", file.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "__", 2) == 0) DieOfFatalSignals();  // a child mode
  if (argc > 1 && std::strcmp(argv[1], kPluginHostMode) == 0)  // an isolated plugin's child, started by this command
    return RunPluginHost({argv + 2, argv + argc});
  if (argc > 1 && std::strcmp(argv[1], kCheckGroupMode) == 0)  // a group of checks in a child, started by check
    return CheckGroupChildMain(argc, argv);
  KeepFfmpegErrors();
  SetReporter(PrintReport);
  CLI::App app{"stargarden — renders FFGL 1.x and 2.x effects offline and plays them live"};
  app.require_subcommand(1);
  app.fallthrough();  // --plugins may follow the subcommand
  Options options;
  app.add_option("--plugins", options.pluginFolder, "Folder of the effect plugins (default: $STARGARDEN_PLUGINS, "
                                                    "else plugins/ beside stargarden, else "
                                                    "../lib/stargarden/plugins from it)");
  app.add_flag("--quiet-plugins", options.quietPlugins, "Leave out the lines plugins log themselves");
  app.set_version_flag("--version", VersionReport, "The version, the FFGL API hosted and the libraries' versions");
  AddListAndInfo(app, options);
  AddRender(app, options);
  AddLiveAndGallery(app, options);
  AddCheck(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int status = app.exit(e);
    return status == 0 ? 0 : 2;
  }
  if (options.quietPlugins)
    SetReporter([](Message kind, const std::string& text) {
      if (kind != Message::kPluginLine) PrintReport(kind, text);
    });
  CatchSignals();
  int status = 0;
  std::string failure;
  {
    Watchdog watchdog(PluginTimeout(app, options));
    try {
      status = Run(app, options);
    } catch (const Interrupted& e) {
      status = 130;
      failure = std::string("\nstargarden: ") + e.what();
    } catch (const std::exception& e) {
      status = 2;
      failure = std::string("stargarden: ") + e.what();
    }
  }  // the watchdog has stopped: no other thread ends the command now
  if (status != 0) std::fprintf(stderr, "%s\n", failure.c_str());
  return status;
}
