// The chain's isolated links: their plugins' instances in child processes,
// what becomes of a link whose plugin is lost, its restart, and the way
// around OpenGL for a chain of one isolated effect.
#include <chrono>

#include "core/Report.h"
#include "render/Chain.h"

void EffectChain::Isolate(size_t effect, const Isolation& isolation) { links.at(effect).isolation = isolation; }

std::unique_ptr<PluginInstance> EffectChain::NewInstance(const Link& link) const {
  if (link.isolation)
    return std::make_unique<RemoteInstance>(*link.plugin, width, height, powerOfTwoTargets, *link.isolation);
  return std::make_unique<Instance>(*link.plugin, width, height);
}

void EffectChain::Restart(size_t effect) {
  Link& link = links.at(effect);
  link.watch.Reset();
  if (!link.isolation) link.instance.reset();  // deinstantiated before its successor starts
  link.instance = NewInstance(link);           // a lost plugin's instance stays until its successor runs
  // Reached only once the new instance exists: if NewInstance throws, a bypassed link stays
  // bypassed.
  link.bypassed = link.lost = link.restartDue = false;
}

void EffectChain::RestartLost(int frame) {
  for (size_t i = 0; i < links.size(); ++i)
    if (links[i].restartDue) {
      // Cleared before the attempt, because a plugin lost while starting can make Guarded set it
      // again for the next frame's try.
      links[i].restartDue = false;
      if (Guarded(i, frame, [&] { links[i].instance = NewInstance(links[i]); }))
        links[i].bypassed = links[i].lost = false;
    }
}

// Runs a step that may lose the link's plugin. Only PluginLost is handled here; other exceptions
// go on to the caller. False means the step was cut short and the link is now bypassed.
bool EffectChain::Guarded(size_t link, int frame, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const PluginLost& lost) {
    const std::string& path = links[link].plugin->Path();
    const std::string line =
        path.substr(path.rfind('/') + 1) + " " + lost.how + " at frame " + std::to_string(frame + 1);
    if (!bypassLost) throw PluginError(line);  // the same line as a crash in process
    Link& lostLink = links[link];
    losses.push_back({link, frame, lost.how});
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Lost both records the loss and decides on the restart, so it must run once per loss.
    lostLink.restartDue = lostLink.watch.Lost(now);
    lostLink.bypassed = lostLink.lost = true;
    const std::string next = lostLink.restartDue ? ", restarting"
                                                 : " until restarted (lost " + std::to_string(CrashWatch::kLosses) +
                                                       " times within a minute)";
    Report(Message::kWarning, line + "; bypassed" + next);
    return false;
  }
}

bool EffectChain::DrawsShared() const {
  return links.size() == 1 && links[0].isolation && links[0].inputs == 1 && !powerOfTwoTargets;
}

const uint8_t* EffectChain::DrawShared(const uint8_t* input, int frame, int frames) {
  RestartLost(frame);
  SendSettings(frame, frames);
  Link& link = links[0];
  // Taken after RestartLost, which may replace the instance and would leave an earlier reference
  // dangling. The cast holds because DrawsShared requires isolation, for which NewInstance makes a
  // RemoteInstance.
  auto& remote = static_cast<RemoteInstance&>(*link.instance);
  const bool drawn = !link.bypassed && Guarded(0, frame, [&] {
    // Frame 45 at 30 fps is ticked as 1.5 seconds.
    remote.Tick(frame / tempo.fps, tempo.bpm);
    std::copy(input, input + remote.PictureBytes(), remote.Input(0, 1));
    if (remote.ProcessShared() != FF_SUCCESS)
      throw PluginError(link.plugin->Path() + ": the effect failed to draw frame " + std::to_string(frame));
  });
  TakeEvents(frame);
  // Without a drawing the caller gets its own input pointer back, so that picture must stay
  // unchanged while the result is used; RenderWork::DrawShared copies it before releasing the ring
  // slot.
  return drawn ? remote.Output() : input;
}
