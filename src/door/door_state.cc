// The door state of this process and the game's session-end hook.
#include "door/door_state.h"

#include <exception>
#include <iostream>

namespace {

DoorState& State() {
  static DoorState state;
  return state;
}

std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}

bool hook_ran = false;      // the hook has run in this session
bool hook_running = false;  // the hook is running now (an end raised inside it must not recurse)

}  // namespace

DoorState& Door() { return State(); }

void DoorResetState() {
  State() = DoorState{};
  Hook() = nullptr;
  hook_ran = false;
  hook_running = false;
}

void DoorSetSessionEndHook(std::function<void()> hook) {
  Hook() = std::move(hook);
  hook_ran = false;
}

void DoorRearmSessionEndHook() {
  hook_ran = false;
  hook_running = false;
}

bool DoorSessionEndHookRan() { return hook_ran; }

void DoorRunSessionEndHook() {
  if (hook_ran || hook_running) return;
  hook_ran = true;
  if (!Hook()) return;
  hook_running = true;
  try {
    Hook()();
  } catch (const std::exception& e) {
    std::cerr << "session-end hook failed: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "session-end hook failed" << std::endl;
  }
  hook_running = false;
}
