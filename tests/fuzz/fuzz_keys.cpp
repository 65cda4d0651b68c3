// libFuzzer target: arbitrary keyboard events of every backend's translation (SDL events: key
// presses with any modifiers, text, close requests, anything else; page keydowns; Windows key and
// character messages) into the key queue, with reads in between. Every code read is compared with
// a queue of whole keys kept here by the queue's rules, so a lost half of a pair, a reordering or
// an overfull queue aborts. The window thread and its lock are not part of it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "keyqueue.h"
#include "sdl_keys.h"
#include "web_keys.h"
#include "win32_keys.h"

namespace {

constexpr uint8_t ESC = 27;

[[noreturn]] void fail(const char *what, int a = 0, int b = 0) {
  std::fprintf(stderr, "fuzz_keys: %s (%d, %d)\n", what, a, b);
  std::abort();
}

// A key as the reader must see it: its codes, how many of them it has taken, and a number that
// tells keys apart.
struct WholeKey {
  uint8_t codes[2];
  int count;
  int taken;
  long id;
};

// The queue's rules kept on whole keys: a key that does not fit drops the oldest whole keys, but
// a pair whose 0 the reader already holds keeps its second code.
struct KeyModel {
  std::deque<WholeKey> keys;
  int codes = 0;
  long nextId = 0;

  void push(const TranslatedKey &key) {
    while (codes + key.count > KEY_QUEUE_CAPACITY) {
      const size_t oldest = keys.front().taken > 0 ? 1 : 0;
      codes -= keys[oldest].count;
      keys.erase(keys.begin() + long(oldest));
    }
    keys.push_back(WholeKey{{key.codes[0], key.codes[1]}, key.count, 0, nextId++});
    codes += key.count;
  }

  uint8_t pop(long &id, bool &second) {
    WholeKey &front = keys.front();
    id = front.id;
    second = front.taken == 1;
    const uint8_t code = front.codes[front.taken++];
    --codes;
    if (front.taken == front.count) keys.pop_front();
    return code;
  }
};

// Reads a few bytes of the input at a time; past the end it gives zeros.
struct Input {
  const uint8_t *data;
  size_t size, at;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint16_t word() { return uint16_t(byte() | byte() << 8); }
};

SDL_Event eventFrom(Input &in, int kind) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  switch (kind) {
    case 0:
    case 1: {
      // Characters and the keys SDL numbers by scan code, with any mix of modifiers.
      const uint8_t pick = in.byte();
      event.type = SDL_KEYDOWN;
      event.key.keysym.sym =
          pick < 128 ? SDL_Keycode(pick) : SDL_SCANCODE_TO_KEYCODE((pick & 1) << 8 | in.byte());
      event.key.keysym.mod = in.word();
      break;
    }
    case 2: {
      event.type = SDL_TEXTINPUT;
      const size_t length = in.byte() % SDL_TEXTINPUTEVENT_TEXT_SIZE;
      for (size_t i = 0; i < length; ++i) event.text.text[i] = char(in.byte());
      break;
    }
    case 3:
      event.type = SDL_WINDOWEVENT;
      event.window.event = SDL_WINDOWEVENT_CLOSE;
      break;
    case 4:
      event.type = SDL_WINDOWEVENT;
      event.window.event = in.byte();
      break;
    default:
      event.type = in.byte() % 2 ? SDL_KEYUP : SDL_MOUSEBUTTONDOWN;
      event.key.keysym.sym = SDL_Keycode(in.byte());
      break;
  }
  return event;
}

// The keys of one event of any backend: SDL's, a page's keydown with a `key` of up to 7 bytes, or
// a Windows key or character message.
TranslatedKeys translateNext(Input &in, SdlKeyState &sdlState) {
  const int kind = in.byte() % 9;
  if (kind < 6) return translateSdlEvent(sdlState, eventFrom(in, kind));
  TranslatedKeys keys;
  if (kind == 6) {
    const unsigned virtualKey = in.byte();
    keys = translateWin32Key(virtualKey, in.byte() & 7);
  } else if (kind == 7) {
    const unsigned unit = in.word();
    keys = translateWin32Char(unit, in.byte() & 7);
  } else {
    char key[8] = {};
    const size_t length = in.byte() % sizeof key;
    for (size_t i = 0; i < length; ++i) key[i] = char(in.byte());
    keys = translateWebKey(key, in.byte() & 15);
  }
  // A key press or a character message is one key at most.
  if (keys.count > 1) fail("keys of one press", keys.count);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Input in{data, size, 0};
  KeyQueue queue;
  keyQueueClear(queue);
  KeyModel model;
  SdlKeyState sdlState{false};
  long pairId = -1;  // the key whose 0 the reader holds, if any

  while (in.at < in.size) {
    const uint8_t op = in.byte();
    if (op < 160) {
      const TranslatedKeys keys = translateNext(in, sdlState);
      if (keys.count < 0 || keys.count > MAX_KEYS_PER_EVENT) fail("key count", keys.count);
      for (int i = 0; i < keys.count; ++i) {
        const TranslatedKey &key = keys.keys[i];
        if (key.count == 1 && key.codes[0] == 0) fail("a one-code key of code 0");
        if (key.count == 2 && (key.codes[0] != 0 || key.codes[1] == 0 || key.codes[1] == ESC))
          fail("a pair", key.codes[0], key.codes[1]);
        if (key.count != 1 && key.count != 2) fail("a key of codes", key.count);
        keyQueuePush(queue, key.codes, key.count);
        model.push(key);
        if (queue.count != model.codes || queue.count > KEY_QUEUE_CAPACITY)
          fail("queue length", queue.count, model.codes);
      }
    } else {
      // The reader takes up to this many codes, as a program's reads after a busy stretch.
      for (int n = op - 159; n > 0 && !keyQueueEmpty(queue); --n) {
        if (model.codes == 0) fail("a code read from a queue that should be empty", queue.count);
        long id;
        bool second;
        const uint8_t expected = model.pop(id, second);
        const uint8_t code = keyQueuePop(queue);
        if (code != expected) fail("code out of order", code, expected);
        // A pair's second code is never 0 or Esc, so either one right after a 0 means a lost half.
        if (pairId != -1 && (code == 0 || code == ESC)) fail("a 0 followed by", code);
        if (second != (pairId == id)) fail("half of a pair lost", code);
        pairId = !second && code == 0 ? id : -1;
        if (queue.count != model.codes) fail("queue length", queue.count, model.codes);
      }
      if (keyQueueEmpty(queue) != (model.codes == 0)) fail("queue empty", queue.count, model.codes);
    }
  }
  return 0;
}
