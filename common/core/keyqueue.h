// The key queue every backend shares: up to 31 codes in order of arrival. A key goes in whole,
// with its one or two codes; when it does not fit, the oldest whole keys make room, never half of
// a pair. Not locked: the window backend guards it with its own mutex.
#pragma once

#include <cstdint>

constexpr int KEY_QUEUE_CAPACITY = 31;

struct KeyQueue {
  uint8_t codes[KEY_QUEUE_CAPACITY];
  bool startsKey[KEY_QUEUE_CAPACITY];  // false for the second code of a two-code key
  int head;                            // index of the oldest code
  int count;
};

void keyQueueClear(KeyQueue &queue);

// Adds one key of count (1 or 2) codes, dropping the oldest whole keys while it does not fit.
void keyQueuePush(KeyQueue &queue, const uint8_t *codes, int count);

bool keyQueueEmpty(const KeyQueue &queue);

// Takes the oldest code; the queue must not be empty.
uint8_t keyQueuePop(KeyQueue &queue);
