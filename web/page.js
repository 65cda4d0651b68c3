// The page's side of the browser backend (common/web_backend.cpp), put in front of each program's
// JavaScript: the canvas at a whole-number scale, one animation frame per burst of changes, keydown
// events and touch buttons into keys, and the ended page. While the program waits for a key the
// page schedules nothing: no timer, no animation frame.
Module.platformPage = (() => {
  const WIDTH = 800;
  const HEIGHT = 600;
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
  let pixelsAt = 0;
  let dirtyAt = 0;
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

  // Converts what changed through the palette and puts it on the canvas.
  function paint() {
    state.framePending = false;
    const d = dirtyAt >> 2;
    const x1 = HEAP32[d];
    const y1 = HEAP32[d + 1];
    const x2 = HEAP32[d + 2];
    const y2 = HEAP32[d + 3];
    if (x1 > x2 || y1 > y2) return;
    HEAP32.set([1, 1, 0, 0], d);
    const width = x2 - x1 + 1;
    const height = y2 - y1 + 1;
    const image = context.createImageData(width, height);
    const out = new Uint32Array(image.data.buffer);
    let i = 0;
    for (let y = y1; y <= y2; ++y) {
      const row = pixelsAt + y * WIDTH;
      for (let x = x1; x <= x2; ++x) out[i++] = colours[HEAPU8[row + x]];
    }
    context.putImageData(image, x1, y1);
    state.frames += 1;
    const now = performance.now();
    if (state.firstPictureAt === null) state.firstPictureAt = now;
    if (keyAt !== null) {
      state.keyToPicture = now - keyAt;
      keyAt = null;
    }
  }

  return {
    open(title, pixels, dirty, palette, keyBuffer, keyBufferSize) {
      canvas = document.getElementById('screen');
      canvas.width = WIDTH;
      canvas.height = HEIGHT;
      canvas.setAttribute('aria-label', `${title}: the program's picture`);
      context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
      pixelsAt = pixels;
      dirtyAt = dirty;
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
