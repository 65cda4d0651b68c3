// A ring of codes with a mark on each code that begins a key, so that dropping can find the
// boundaries of whole keys.
#include "keyqueue.h"

namespace {

int slot(const KeyQueue &q, int offset) {
  return (q.head + offset) % KEY_QUEUE_CAPACITY;
}

// Drops the oldest whole key. A second code whose first code was already read is left in front:
// the reader holds half of that pair, and the other half must still reach it.
void dropOldestKey(KeyQueue &q) {
  int offset = 0;
  if (!q.startsKey[q.head]) offset = 1;
  int length = 1;
  while (offset + length < q.count && !q.startsKey[slot(q, offset + length)]) ++length;
  if (offset == 1) {
    // Move the kept half forward over the dropped key.
    const int kept = q.head;
    const int target = slot(q, length);
    q.codes[target] = q.codes[kept];
    q.startsKey[target] = false;
  }
  q.head = slot(q, length);
  q.count -= length;
}

}  // namespace

void keyQueueClear(KeyQueue &queue) {
  queue.head = 0;
  queue.count = 0;
}

void keyQueuePush(KeyQueue &queue, const uint8_t *codes, int count) {
  if (count < 1 || count > 2) return;
  while (queue.count + count > KEY_QUEUE_CAPACITY) dropOldestKey(queue);
  for (int i = 0; i < count; ++i) {
    const int at = slot(queue, queue.count);
    queue.codes[at] = codes[i];
    queue.startsKey[at] = i == 0;
    ++queue.count;
  }
}

bool keyQueueEmpty(const KeyQueue &queue) {
  return queue.count == 0;
}

uint8_t keyQueuePop(KeyQueue &queue) {
  const uint8_t code = queue.codes[queue.head];
  queue.head = slot(queue, 1);
  --queue.count;
  return code;
}
