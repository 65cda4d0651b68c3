// The page's side of the browser backend (common/web_backend.cpp), put in front of each program's
// JavaScript: the canvas at a whole-number scale, one animation frame per burst of changes, which
// converts and puts only the tiles that changed, keydown events and touch buttons into keys, and
// the ended page. While the program waits for a key the page schedules nothing: no timer, no
// animation frame.
Module.platformPage = (() => {
  const WIDTH = 800;
  const HEIGHT = 600;
  // The tiles in which the shared area tracks changes (TILE_WIDTH, TILE_HEIGHT in canvas.h).
  const TILE_WIDTH = 8;
  const TILE_HEIGHT = 4;
  // What the page's tests and the figures read: whether the program waits in ReadKey, whether a
  // frame is due, and a few counts.
  const state = {
    waiting: false,
    framePending: false,
    ended: false,
    frames: 0,
    keys: 0,
    drawingCalls: 0,
    lastDrawingAt: null,
    firstPictureAt: null,
    keyToPicture: null, // milliseconds from the last used key to the next picture
  };
  let keyAt = null;
  window.pageState = state;

  const encoder = new TextEncoder();
  let canvas = null;
  let context = null;
  let colours = null; // RGBA of every palette entry, as one 32-bit word each
  let image = null; // the whole picture as put on the canvas, converted tile by tile
  let picture = null; // its pixels, one 32-bit word each
  let pixelsAt = 0;
  // Where webTakeChanges leaves what changed (a CanvasChanges): the runs of tiles, three int16
  // each (row, first and last tile), and the rectangles to put, four int32 each (both corners).
  let runsAt = 0;
  let rectCountAt = 0;
  let rectsAt = 0;
  let keyTextAt = 0;
  let keySize = 0;
  let keyWaiter = null;

  // The largest whole multiple of 800 x 600 CSS pixels the window has room for, at least 1:1.
  function fitScale() {
    const room = canvas.parentElement.getBoundingClientRect();
    const across = Math.floor((document.documentElement.clientWidth - 2 * room.left) / WIDTH);
    const down = Math.floor((window.innerHeight - room.top - 8) / HEIGHT);
    const scale = Math.max(1, Math.min(across, down));
    canvas.style.width = `${WIDTH * scale}px`;
    canvas.style.height = `${HEIGHT * scale}px`;
  }

  function keyArrived() {
    state.keys += 1;
    keyAt = performance.now();
    if (keyWaiter === null) return;
    const wake = keyWaiter;
    keyWaiter = null;
    state.waiting = false;
    wake();
  }

  // Queues the key named name (a keyboard event's `key`) through the program's translation;
  // returns how many codes it gave.
  function queueKey(name, modifiers) {
    const bytes = encoder.encode(name);
    if (bytes.length >= keySize) return 0;
    HEAPU8.set(bytes, keyTextAt);
    HEAPU8[keyTextAt + bytes.length] = 0;
    const count = _webKeyDown(modifiers);
    if (count > 0) keyArrived();
    return count;
  }

  function onKeyDown(event) {
    if (state.ended || event.isComposing) return;
    hideTouchButtons();
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    if (queueKey(event.key, modifiers) === 0) return;
    // Keys the program uses must not scroll the page; the browser's own shortcuts (with Ctrl or
    // the system key, and the function keys: reload, full screen) still work.
    if (!event.ctrlKey && !event.metaKey && !/^F\d+$/.test(event.key)) event.preventDefault();
  }

  function hideTouchButtons() {
    const buttons = document.getElementById('touch');
    if (buttons) buttons.hidden = true;
  }

  // Buttons for the keys a game needs, shown on a touch screen until a key is typed.
  function setUpTouchButtons() {
    const buttons = document.getElementById('touch');
    if (!buttons) return;
    const touch = navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches;
    buttons.hidden = !touch || state.keys > 0;
    for (const button of buttons.querySelectorAll('button[data-key]')) {
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        if (!state.ended) queueKey(button.dataset.key, 0);
      });
      button.addEventListener('contextmenu', (event) => event.preventDefault());
    }
  }

  // Takes what changed since the last frame, converts its runs of tiles through the palette into
  // the picture and puts the picture's changed rectangles on the canvas.
  function paint() {
    state.framePending = false;
    const runCount = _webTakeChanges();
    if (runCount === 0) return;
    const pixels = HEAPU8;
    for (let i = 0, run = runsAt >> 1; i < runCount; ++i, run += 3) {
      const top = HEAP16[run] * TILE_HEIGHT;
      const left = HEAP16[run + 1] * TILE_WIDTH;
      const width = (HEAP16[run + 2] + 1) * TILE_WIDTH - left;
      for (let y = top; y < top + TILE_HEIGHT; ++y) {
        const start = y * WIDTH + left;
        const end = start + width;
        for (let p = start, from = pixelsAt + start; p < end; ++p, ++from) picture[p] = colours[pixels[from]];
      }
    }
    const rectCount = HEAP32[rectCountAt >> 2];
    for (let i = 0, r = rectsAt >> 2; i < rectCount; ++i, r += 4) {
      const x1 = HEAP32[r];
      const y1 = HEAP32[r + 1];
      context.putImageData(image, 0, 0, x1, y1, HEAP32[r + 2] - x1 + 1, HEAP32[r + 3] - y1 + 1);
    }
    state.frames += 1;
    const now = performance.now();
    if (state.firstPictureAt === null) state.firstPictureAt = now;
    if (keyAt !== null) {
      state.keyToPicture = now - keyAt;
      keyAt = null;
    }
  }

  return {
    open(title, pixels, palette, keyBuffer, keyBufferSize, runs, rectCount, rects) {
      canvas = document.getElementById('screen');
      canvas.width = WIDTH;
      canvas.height = HEIGHT;
      canvas.setAttribute('aria-label', `${title}: the program's picture`);
      context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
      image = context.createImageData(WIDTH, HEIGHT);
      picture = new Uint32Array(image.data.buffer);
      pixelsAt = pixels;
      runsAt = runs;
      rectCountAt = rectCount;
      rectsAt = rects;
      keyTextAt = keyBuffer;
      keySize = keyBufferSize;
      colours = new Uint32Array(256);
      const bytes = new Uint8Array(4);
      const word = new Uint32Array(bytes.buffer);
      for (let i = 0; i < 256; ++i) {
        bytes.set([HEAPU8[palette + 3 * i], HEAPU8[palette + 3 * i + 1], HEAPU8[palette + 3 * i + 2], 255]);
        colours[i] = word[0];
      }
      fitScale();
      window.addEventListener('resize', fitScale);
      window.addEventListener('keydown', onKeyDown);
      canvas.addEventListener('pointerdown', () => canvas.focus());
      canvas.focus();
      setUpTouchButtons();
      state.framePending = true;
      requestAnimationFrame(paint);
    },

    close() {
      state.ended = true;
      window.removeEventListener('keydown', onKeyDown);
      hideTouchButtons();
      canvas.hidden = true;
      document.getElementById('ended').hidden = false;
      document.getElementById('again').focus();
    },

    // Called after every drawing call.
    requestFrame() {
      state.drawingCalls += 1;
      state.lastDrawingAt = performance.now();
      if (state.framePending || state.ended) return;
      state.framePending = true;
      requestAnimationFrame(paint);
    },

    nextKey() {
      return new Promise((resolve) => {
        keyWaiter = resolve;
        state.waiting = true;
      });
    },

    // Wall-clock milliseconds, the seed of the random source; a test may fix it beforehand.
    wallClock() {
      if (typeof window.pageTicksForTests === 'number') return window.pageTicksForTests;
      return performance.timeOrigin + performance.now();
    },
  };
})();
