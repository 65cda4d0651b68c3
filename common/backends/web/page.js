// The page's side of the browser backend (web_backend.cpp), put in front of each program's
// JavaScript: the picture at a whole-number scale, one animation frame per burst of changes that
// puts only the rectangles that changed (the program converts them), keys, touch buttons and a
// tap on the picture into keys, the pace controls, full screen, the session's seed and its link,
// and the ended notice. While the program waits for a key or the drawing is paused, the page
// schedules nothing: no timer, no animation frame. It knows no size, layout, modifier bit or pace
// of the program's but what the backend hands it at open, and no seed or speed from its address
// but what the backend read there before the program started.
Module.platformPage = (() => {
  // The page's own state: whether the program waits in ReadKey or for the pace, whether a frame is
  // due, the pace in use, the layout, and a few counts kept for the tests and figures.
  const state = {
    waiting: false,
    held: false, // the drawing waits for the pace (paused)
    framePending: false,
    ended: false,
    paused: false,
    speed: null, // the speed, a power of two of the normal pace, once the program runs
    seed: null, // the session's seed, once the backend has it; null where a test fixed the ticks
    seedNamed: false, // whether the seed is the address's, which Start again then replays
    scale: null, // screen pixels a picture pixel, across
    layout: null,
    frames: 0,
    keys: 0,
    drawingCalls: 0,
    firstPictureAt: null,
    keyToPicture: null, // milliseconds from the last used key's event to the next picture
  };

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const controls = $('controls');
  const touch = $('touch');
  const pauseButton = $('pause');
  const stepButton = $('step');
  const speedInput = $('speed');
  const speedShown = $('speed-name');
  const fullScreenButton = $('fullscreen');
  const linkButton = $('link');
  const statusLine = $('status');
  const notice = $('notice');
  const note = $('note');
  const linkShown = $('link-shown');
  const linkField = $('link-text');

  const encoder = new TextEncoder();
  let layout = null; // what pageOpen handed over: sizes, offsets, modifier bits, the pace
  let image = null; // the picture, in the program's memory, as the canvas's pixels
  let rectFields = null; // the change rectangles' fields, as indices into HEAP32
  let keyAt = null;
  let keyWaiter = null;
  let paceWaiter = null;
  let saying = null; // the timer that ends a word said briefly in the status line (say)
  // What the address gave for the session and what the backend made of it: each part's text, or
  // null where the address has none, and whether it was used.
  const asked = {
    seed: { text: null, several: false, used: false },
    speed: { text: null, several: false, used: false, value: null },
  };

  // --- Layout ---------------------------------------------------------------------------------

  // The grid's spacing, set in page.css alone and read here once: --gap, the grid's padding and
  // the space between its cells; --side-least, the least width of the side layouts' margins (they
  // widen to --side where there is room), and --side-gap, the space between them and the picture.
  const spacing = (() => {
    const style = getComputedStyle(document.documentElement);
    const px = (name) => parseFloat(style.getPropertyValue(name));
    return { gap: px('--gap'), sideLeast: px('--side-least'), sideGap: px('--side-gap') };
  })();

  // The picture's size for a room of roomWidth x roomHeight CSS pixels. Where the room holds it at
  // 800 x 600 or more: the largest whole multiple that fits, in CSS pixels on a screen with a
  // whole number of screen pixels to the CSS pixel (1, 2, 3), and in screen pixels on one with a
  // fraction (1.25, 1.5, a zoomed page), where no CSS multiple could be sharp. In a smaller room,
  // as on a phone, as large as fits. scale: screen pixels a picture pixel, across; whole: whether
  // it is a whole multiple.
  function pictureSize(roomWidth, roomHeight) {
    const width = layout ? layout.width : canvas.width;
    const height = layout ? layout.height : canvas.height;
    const ratio = window.devicePixelRatio || 1;
    if (roomWidth >= width && roomHeight >= height) {
      const unit = Number.isInteger(ratio) ? ratio : 1;
      const whole =
        unit *
        Math.max(
          1,
          Math.floor(
            Math.min((roomWidth * ratio) / unit / width, (roomHeight * ratio) / unit / height),
          ),
        );
      return {
        width: (whole * width) / ratio,
        height: (whole * height) / ratio,
        scale: whole,
        whole: true,
      };
    }
    const fit = Math.max(0.1, Math.min(roomWidth / width, roomHeight / height));
    const across = Math.floor(width * fit * ratio);
    return {
      width: across / ratio,
      height: (across * height) / width / ratio,
      scale: across / width,
      whole: false,
    };
  }

  function touchShown() {
    return touch && !touch.hidden;
  }

  // Chooses where the title, help, controls and touch buttons go and the picture's size, from the
  // window's size: whichever of the layouts page.css offers shows the largest picture, a whole
  // multiple before any other (betterLayout). Title and help go beside the picture where its
  // margins have room, else above and below it; the controls beside it only where the bar under it
  // would cost it its scale; and all of them in one column right of the picture where there is no
  // room for a margin each side.
  function fitLayout() {
    const body = document.body;
    // Not destructured: the optimiser of Debian's emscripten drops a destructuring declaration.
    const gap = spacing.gap;
    const sideLeast = spacing.sideLeast;
    const sideGap = spacing.sideGap;
    const full = Boolean(document.fullscreenElement);
    body.classList.toggle('fullscreen', full);
    // The window first: a phone's browser widens it for a page wider than the screen, as the one
    // measured below may be.
    const viewWidth = document.documentElement.clientWidth;
    const viewHeight = window.innerHeight;
    // Measured in the stack layout, whatever the layout in use, so that the choice does not depend
    // on the last one: the title and the bar as rows, the touch buttons under the picture; and the
    // bar's width with the controls' names, at their own widths, the status line left out.
    body.dataset.layout = 'stack';
    body.classList.remove('compact');
    body.classList.add('measuring');
    const bar = controls.offsetHeight;
    const barWidth = controls.offsetWidth;
    body.classList.remove('measuring');
    const head = full ? 0 : $('head').offsetHeight + gap;
    // Each layout's room for the picture: the window less the grid's padding (a gap each side), the
    // gaps between its cells and the picture's neighbours, as page.css's grids place them.
    const candidates = [];
    if (touchShown() && viewWidth > viewHeight) {
      const pads = Math.max($('dpad').offsetWidth, $('keys').offsetWidth);
      candidates.push({
        name: 'pads',
        room: [viewWidth - 2 * pads - 4 * gap, viewHeight - bar - 3 * gap],
      });
    } else if (touchShown()) {
      candidates.push({
        name: 'stack',
        room: [viewWidth - 2 * gap, viewHeight - head - bar - touch.offsetHeight - 4 * gap],
      });
    } else {
      const across = viewWidth - 2 * gap - 2 * (sideLeast + sideGap);
      if (!full) {
        candidates.push({ name: 'side', room: [across, viewHeight - bar - 3 * gap] });
        candidates.push({ name: 'side bar-beside', room: [across, viewHeight - 2 * gap] });
      }
      candidates.push({
        name: 'stack',
        room: [viewWidth - 2 * gap, viewHeight - head - bar - 3 * gap],
      });
      if (!full) {
        candidates.push({
          name: 'side bar-beside one-side',
          room: [viewWidth - 2 * gap - sideGap - sideLeast, viewHeight - 2 * gap],
        });
      }
    }
    let best = null;
    for (const c of candidates) {
      c.size = pictureSize(Math.max(0, c.room[0]), Math.max(0, c.room[1]));
      // Icons alone where the bar under the picture would not hold the names.
      c.compact = !c.name.includes('bar-beside') && c.size.width < barWidth - 0.5;
      if (best === null || betterLayout(c, best)) best = c;
    }
    body.dataset.layout = best.name;
    // Below one screen pixel a picture pixel, sampling would drop whole lines of the picture.
    body.classList.toggle('smooth', best.size.scale < 1);
    body.classList.toggle('compact', best.compact);
    // The help starts open where it has a column of its own.
    if (state.layout === null) $('help').open = best.name.startsWith('side');
    body.style.setProperty('--picture-width', `${best.size.width}px`);
    body.style.setProperty('--picture-height', `${best.size.height}px`);
    state.scale = best.size.scale;
    state.layout = best.name;
  }

  // Whether layout a is to be chosen over b, found before it. A sharp picture before a larger one
  // that is not: at 1.25 screen pixels a CSS pixel, 800 x 600 screen pixels rather than a picture
  // a little wider whose pixels are not all as wide. Equal sizes: the controls with their names
  // before icons alone, then b, the help beside the picture where it has room.
  function betterLayout(a, b) {
    if (a.size.whole !== b.size.whole) return a.size.whole;
    if (Math.abs(a.size.width - b.size.width) > 0.5) return a.size.width > b.size.width;
    return b.compact && !a.compact;
  }

  // Device pixel ratio changes (another screen, zoom) as a media query that fires once.
  function watchPixelRatio() {
    const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener(
      'change',
      () => {
        fitLayout();
        watchPixelRatio();
      },
      { once: true },
    );
  }

  // --- Keys -----------------------------------------------------------------------------------

  function keyArrived(at) {
    state.keys += 1;
    keyAt = at;
    hideNote();
    if (keyWaiter === null) return;
    const wake = keyWaiter;
    keyWaiter = null;
    state.waiting = false;
    wake();
  }

  // Queues the key named name (a keyboard event's `key`) through the program's translation;
  // returns how many codes it gave. at: when the key was pressed, on performance.now's clock.
  function queueKey(name, modifiers, at) {
    if (layout === null || state.ended) return 0;
    const bytes = encoder.encode(name);
    if (bytes.length >= layout.keyBufferSize) return 0;
    HEAPU8.set(bytes, layout.keyBuffer);
    HEAPU8[layout.keyBuffer + bytes.length] = 0;
    const count = _webKeyDown(modifiers);
    if (count > 0) keyArrived(at);
    return count;
  }

  // The keys a focused control keeps for itself: moving the focus on, and working the control.
  // The link's field keeps those that copy it (with Ctrl or the system key) and Esc, which
  // closes it; any other key closes it too, and goes to the program.
  function keptByControl(target, event) {
    const key = event.key;
    if (key === 'Tab') return true;
    if (target === linkField) return event.ctrlKey || event.metaKey || key === 'Escape';
    if (!(target instanceof Element) || target === canvas) return false;
    if (target.matches('input[type="range"]')) {
      return [
        'ArrowLeft',
        'ArrowRight',
        'ArrowUp',
        'ArrowDown',
        'Home',
        'End',
        'PageUp',
        'PageDown',
      ].includes(key);
    }
    if (target.matches('button, summary, a[href]')) return key === 'Enter' || key === ' ';
    return false;
  }

  function backToPicture() {
    if (!state.ended) canvas.focus({ preventScroll: true });
  }

  function onKeyDown(event) {
    if (event.isComposing || event.defaultPrevented) return;
    // The Pause key gives the programs no code, so it can pause the drawing.
    if (event.key === 'Pause') {
      event.preventDefault();
      if (!state.ended) setPaused(!state.paused);
      return;
    }
    if (event.target === linkField && event.key === 'Escape') {
      event.preventDefault();
      backToPicture();
      return;
    }
    if (state.ended || layout === null || keptByControl(event.target, event)) return;
    const bits = layout.modifiers;
    const modifiers =
      (event.shiftKey ? bits.shift : 0) |
      (event.ctrlKey ? bits.ctrl : 0) |
      (event.altKey ? bits.alt : 0) |
      (event.metaKey ? bits.system : 0);
    if (queueKey(event.key, modifiers, event.timeStamp) === 0) return;
    if (!event.repeat) hideTouchButtons();
    if (document.activeElement !== canvas) backToPicture();
    // Keys the program uses must not scroll the page; the browser's own shortcuts (with Ctrl or
    // the system key, and the function keys: reload, full screen) still work.
    if (!event.ctrlKey && !event.metaKey && !/^F\d+$/.test(event.key)) event.preventDefault();
  }

  // --- Touch buttons --------------------------------------------------------------------------

  // Held down, an arrow repeats as a held key does: after this long, this often.
  const REPEAT_DELAY = 400;
  const REPEAT_EVERY = 90;

  function hideTouchButtons() {
    if (!touchShown()) return;
    touch.hidden = true;
    fitLayout();
  }

  // Buttons for the keys the programs need, shown on a touch screen until a key is typed.
  function setUpTouchButtons() {
    if (!touch) return;
    const coarse =
      navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches;
    touch.hidden = !coarse;
    for (const button of touch.querySelectorAll('button[data-key]')) {
      let repeat = null;
      const stop = () => {
        clearTimeout(repeat);
        repeat = null;
      };
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        stop();
        if (
          queueKey(button.dataset.key, 0, event.timeStamp) === 0 ||
          !button.dataset.key.startsWith('Arrow')
        )
          return;
        button.setPointerCapture(event.pointerId);
        const again = () => {
          queueKey(button.dataset.key, 0, performance.now());
          repeat = setTimeout(again, REPEAT_EVERY);
        };
        repeat = setTimeout(again, REPEAT_DELAY);
      });
      for (const end of ['pointerup', 'pointercancel', 'lostpointercapture'])
        button.addEventListener(end, stop);
      button.addEventListener('contextmenu', (event) => event.preventDefault());
    }
  }

  // --- Pace -----------------------------------------------------------------------------------

  // Where the speed chosen last in this tab is kept for a new start.
  const KEPT_SPEED = 'pace-speed';

  // A speed as an address writes it, and the desktop's --speed: "1/16", "1", "8".
  function speedWords(speed) {
    return speed < 0 ? `1/${1 << -speed}` : `${1 << speed}`;
  }

  // A speed as people read it: "1/16 ×", "1 ×", "8 ×".
  function speedText(speed) {
    return `${speedWords(speed)} ×`;
  }

  // The pace on the controls: the pause button's name (page.css shows its label), the speed.
  function showPace() {
    clearTimeout(saying);
    saying = null;
    const paused = state.paused;
    pauseButton.setAttribute('aria-label', paused ? 'Resume' : 'Pause');
    document.body.classList.toggle('paused', paused);
    if (state.speed !== null) {
      const text = speedText(state.speed);
      speedInput.value = String(state.speed);
      speedInput.setAttribute('aria-valuetext', text);
      speedShown.querySelector('.shown').textContent = text;
    }
    statusLine.textContent = state.ended ? 'ended' : paused ? 'paused' : 'running';
  }

  // Wakes the drawing when it waits for the pace, so that it looks at the pace again.
  function paceChangedNow() {
    if (paceWaiter === null) return;
    const wake = paceWaiter;
    paceWaiter = null;
    state.held = false;
    wake();
  }

  function setPace(speed, paused) {
    if (layout === null || state.ended) return;
    state.speed = speed;
    state.paused = paused;
    try {
      sessionStorage.setItem(KEPT_SPEED, String(speed));
    } catch {
      // No storage (a private window's limits): the speed is not kept for a new start.
    }
    _webSetPace(speed, paused ? 1 : 0);
    paceChangedNow();
    showPace();
  }

  function setPaused(paused) {
    setPace(state.speed, paused);
  }

  // One display frame's drawing, from running or paused alike; the drawing is paused after it.
  function step() {
    if (layout === null || state.ended) return;
    if (!state.paused) setPaused(true);
    _webStep();
    paceChangedNow();
  }

  function setUpControls() {
    pauseButton.addEventListener('click', () => {
      setPaused(!state.paused);
      backToPicture();
    });
    stepButton.addEventListener('click', () => {
      step();
      backToPicture();
    });
    // The speed follows the slider as it is dragged; let go, or moved by a key, the keys go back
    // to the picture.
    speedInput.addEventListener('input', () => setPace(Number(speedInput.value), state.paused));
    speedInput.addEventListener('change', backToPicture);
    fullScreenButton.addEventListener('click', () => {
      toggleFullScreen();
      backToPicture();
    });
    linkButton.addEventListener('click', handOn);
    for (const again of document.querySelectorAll('.again'))
      again.addEventListener('click', startAgain);
    // A control takes the focus from a click; the keys go back to the picture once it is used.
    controls.addEventListener('mousedown', (event) => {
      if (event.target.closest('button')) event.preventDefault();
    });
  }

  // --- The session and its link ---------------------------------------------------------------

  // The address's parameters, after its #: seed=N&speed=S.
  function addressParameters() {
    return new URLSearchParams(location.hash.slice(1));
  }

  // The page's address as it stands, without its # and what follows.
  function addressWithoutHash() {
    const address = new URL(location.href);
    address.hash = '';
    return address.href;
  }

  // The address that replays this session from its first round: its seed, and its speed where it
  // is not the normal one.
  function linkAddress() {
    let address = addressWithoutHash();
    if (state.seed !== null) address += `#seed=${state.seed}`;
    if (state.speed !== null && state.speed !== layout.pace.normal)
      address += `${state.seed !== null ? '&' : '#'}speed=${speedWords(state.speed)}`;
    return address;
  }

  // Start again: the same session again where the address named its seed, at the speed chosen
  // since; otherwise a new one, from a seed of the page's own, with the speed kept in this tab.
  function startAgain() {
    history.replaceState(history.state, '', state.seedNamed ? linkAddress() : addressWithoutHash());
    location.reload();
  }

  // Says text briefly in the status line, or over the picture where the status line cannot show
  // it whole (icons alone, or a bar with little room left); the pace's state comes back after it.
  const SAID_FOR = 2500;
  function say(text) {
    clearTimeout(saying);
    statusLine.textContent = text;
    if (statusLine.clientWidth > 0 && statusLine.scrollWidth <= statusLine.clientWidth) {
      saying = setTimeout(showPace, SAID_FOR);
      return;
    }
    showPace();
    showNote(text);
    setTimeout(() => {
      if (note.textContent === text) hideNote();
    }, SAID_FOR);
  }

  // The link onto the clipboard where the browser allows it, and the keys back to the picture;
  // else in a field over the picture, selected, for the person to copy (a page served without
  // https has no clipboard to write).
  async function handOn() {
    if (layout === null) return;
    const address = linkAddress();
    try {
      await navigator.clipboard.writeText(address);
      say('Link copied');
      backToPicture();
    } catch {
      linkField.value = address;
      linkShown.hidden = false;
      notice.hidden = false;
      linkField.focus({ preventScroll: true });
      linkField.select();
    }
  }

  function hideLinkField() {
    linkShown.hidden = true;
    notice.hidden = note.hidden;
  }

  // A note over the foot of the picture, until the program takes a key or it is tapped.
  function showNote(text) {
    note.textContent = text;
    note.hidden = false;
    notice.hidden = false;
  }

  function hideNote() {
    if (note.hidden) return;
    note.hidden = true;
    note.textContent = '';
    notice.hidden = linkShown.hidden;
  }

  // What the page says of an address's seed or speed that was not used, if anything.
  function addressNote(pace) {
    const quoted = (text) => `"${text.length > 40 ? `${text.slice(0, 40)}…` : text}"`;
    const notes = [];
    const seed = asked.seed;
    if (seed.several) notes.push('The address names the seed more than once;');
    else if (seed.text !== null && !seed.used)
      notes.push(
        `The seed in the address, ${quoted(seed.text)}, is not a whole number from 0 to 4294967295;`,
      );
    if (notes.length > 0) notes[0] += ' a new game was started.';
    const speed = asked.speed;
    if (speed.several) notes.push('The address names the speed more than once; it was left out.');
    else if (speed.text !== null && !speed.used)
      notes.push(
        `The speed in the address, ${quoted(speed.text)}, is not a power of two from ` +
          `${speedWords(pace.slowest)} to ${speedWords(pace.fastest)} (such as 1/16, 0.0625 or ` +
          '2); it was left out.',
      );
    return notes.join(' ');
  }

  // --- Full screen ----------------------------------------------------------------------------

  async function toggleFullScreen() {
    try {
      if (document.fullscreenElement) {
        await document.exitFullscreen();
      } else {
        await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
        // Esc belongs to the programs: held down, it still leaves full screen.
        if (navigator.keyboard && navigator.keyboard.lock)
          await navigator.keyboard.lock(['Escape']).catch(() => {});
      }
    } catch {
      // Refused (an iframe, a browser without it): the page stays as it is.
    }
  }

  // The button is a toggle, pressed in full screen; page.css shows its icon from fitLayout's class.
  function onFullScreenChange() {
    fullScreenButton.setAttribute('aria-pressed', String(Boolean(document.fullscreenElement)));
    fitLayout();
  }

  // --- Picture --------------------------------------------------------------------------------

  // The picture in the program's memory, as an image to put; made again should the memory move.
  function pictureImage() {
    if (image === null || image.data.buffer !== HEAPU8.buffer) {
      const bytes = new Uint8ClampedArray(
        HEAPU8.buffer,
        layout.picture,
        4 * layout.width * layout.height,
      );
      image = new ImageData(bytes, layout.width, layout.height);
    }
    return image;
  }

  // Has the program take what changed since the last frame, converted into its picture, and puts
  // the picture's changed rectangles on the canvas.
  function paint() {
    state.framePending = false;
    const rectCount = _webTakeChanges();
    if (rectCount === 0) return;
    const picture = pictureImage();
    for (let i = 0, r = rectFields.at; i < rectCount; ++i, r += rectFields.step) {
      const left = HEAP32[r + rectFields.x1];
      const top = HEAP32[r + rectFields.y1];
      context.putImageData(
        picture,
        0,
        0,
        left,
        top,
        HEAP32[r + rectFields.x2] - left + 1,
        HEAP32[r + rectFields.y2] - top + 1,
      );
    }
    state.frames += 1;
    if (state.firstPictureAt === null) state.firstPictureAt = performance.now();
    if (keyAt !== null) {
      state.keyToPicture = performance.now() - keyAt;
      keyAt = null;
    }
  }

  // A record's fields, 32-bit integers, as indices into HEAP32.
  function fieldIndices(at, size, offsets) {
    const indices = { at: at / 4, step: size / 4 };
    for (const name of Object.keys(offsets)) indices[name] = offsets[name] / 4;
    return indices;
  }

  // --- Start --------------------------------------------------------------------------------

  // Ready before the program is: a new canvas, black as the program's starts, and the keys.
  // Only ever written with putImageData: kept in memory rather than sent to a graphics card.
  const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  setUpControls();
  setUpTouchButtons();
  fitLayout();
  canvas.focus({ preventScroll: true });
  window.addEventListener('resize', fitLayout);
  document.addEventListener('fullscreenchange', onFullScreenChange);
  watchPixelRatio();
  window.addEventListener('keydown', onKeyDown);
  // An address with another seed, typed or pasted over this one, starts its session: the page
  // reads its address only as the program starts.
  window.addEventListener('hashchange', () => location.reload());
  linkField.addEventListener('blur', hideLinkField);
  note.addEventListener('pointerdown', hideNote);
  // A touch on the picture is Space, through the keys' own way in; a click only gives it the keys.
  canvas.addEventListener('pointerdown', (event) => {
    canvas.focus({ preventScroll: true });
    if (event.pointerType === 'touch' || event.pointerType === 'pen')
      queueKey(' ', 0, event.timeStamp);
  });
  // A canvas whose memory the browser took back (a long-hidden tab) gets the whole picture again.
  canvas.addEventListener('contextrestored', () => context.putImageData(pictureImage(), 0, 0));
  // The page works offline from its second visit on. The service worker fetches every file of the
  // site afresh: it starts once the page has loaded, so as not to compete with the page's own.
  if ('serviceWorker' in navigator) {
    window.addEventListener(
      'load',
      () => navigator.serviceWorker.register('sw.js').catch(() => {}),
      { once: true },
    );
  }

  // What the page's tests and figures read, and nothing they could change: each field of the
  // page's state as it stands, and the pace the backend handed over at open (null before).
  const view = {};
  for (const name of Object.keys(state)) {
    Object.defineProperty(view, name, { get: () => state[name], enumerable: true });
  }
  // A copy, so that a test cannot change the page's; by Object.assign, since the optimiser of
  // Debian's emscripten fails on a spread in an object literal.
  Object.defineProperty(view, 'pace', {
    get: () => (layout === null ? null : Object.assign({}, layout.pace)),
    enumerable: true,
  });
  window.pageState = Object.freeze(view);

  return {
    open(handed) {
      layout = handed;
      // The page lays out the canvas's own size before the program runs; a different one, or
      // the speeds' names below, mean laying it out again.
      if (canvas.width !== layout.width || canvas.height !== layout.height) {
        canvas.width = layout.width;
        canvas.height = layout.height;
      }
      canvas.setAttribute('aria-label', `${layout.title}: the program's picture`);
      rectFields = fieldIndices(layout.rects, layout.rectSize, {
        x1: layout.rectX1,
        y1: layout.rectY1,
        x2: layout.rectX2,
        y2: layout.rectY2,
      });
      // The speeds on offer, each twice the last, from the slowest to the fastest. The longest
      // name holds the room of the one shown, so that nothing moves as the speed changes.
      const pace = layout.pace;
      speedInput.min = String(pace.slowest);
      speedInput.max = String(pace.fastest);
      let widest = '';
      for (let speed = pace.slowest; speed <= pace.fastest; ++speed) {
        if (speedText(speed).length > widest.length) widest = speedText(speed);
      }
      speedShown.querySelector('.widest').textContent = widest;
      // The speed chosen last in this tab, unless it is none of these (kept by another version).
      let kept = NaN;
      try {
        const text = sessionStorage.getItem(KEPT_SPEED);
        if (text !== null) kept = Number(text);
      } catch {
        // No storage: the normal pace.
      }
      const known = Number.isInteger(kept) && kept >= pace.slowest && kept <= pace.fastest;
      for (const control of controls.querySelectorAll('button, input')) control.disabled = false;
      // The address's speed before the one kept.
      let speed = known ? kept : pace.normal;
      if (asked.speed.used) speed = asked.speed.value;
      setPace(speed, false);
      const text = addressNote(pace);
      if (text !== '') showNote(text);
      fitLayout();
    },

    close() {
      state.ended = true;
      paceChangedNow();
      window.removeEventListener('keydown', onKeyDown);
      hideTouchButtons();
      // The link still hands on the session, from its first round.
      for (const control of controls.querySelectorAll('button:not(.again):not(#link), input'))
        control.disabled = true;
      showPace();
      $('ended').hidden = false;
      $('ended').querySelector('button').focus({ preventScroll: true });
    },

    // Called after every drawing call.
    requestFrame() {
      state.drawingCalls += 1;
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

    // Resolves once a control has changed the pace; meanwhile nothing is scheduled.
    paceChanged() {
      return new Promise((resolve) => {
        paceWaiter = resolve;
        state.held = true;
      });
    },

    // The text the address gives for name (seed, speed), written as UTF-8 into the program's
    // memory at text, of size bytes (as much as fits): its length in bytes, -1 where the address
    // gives none, -2 where it gives more than one. Called as the program starts.
    addressText(name, text, size) {
      const values = addressParameters().getAll(name);
      const part = asked[name];
      if (values.length === 0) return -1;
      if (values.length > 1) {
        part.several = true;
        return -2;
      }
      part.text = values[0];
      const bytes = encoder.encode(values[0]);
      const written = bytes.subarray(0, size - 1);
      HEAPU8.set(written, text);
      HEAPU8[text + written.length] = 0;
      return bytes.length;
    },

    // A seed of the page's own, for a session whose address names none: as random as a session
    // without seeds. -1 where a test fixed the tick count (wallClock): the session runs on it.
    ownSeed() {
      if (typeof window.pageTicksForTests === 'number') return -1;
      return crypto.getRandomValues(new Uint32Array(1))[0];
    },

    // What the backend made of the address as the program started: the session's seed (-1: the
    // tick count a test fixed) and speed, and whether each was the address's.
    session(seed, seedNamed, speed, speedNamed) {
      state.seed = seed < 0 ? null : seed;
      state.seedNamed = seedNamed;
      asked.seed.used = seedNamed;
      asked.speed.used = speedNamed;
      asked.speed.value = speed;
    },

    // Wall-clock milliseconds, the tick count of a session the page did not seed: only one whose
    // tick count a test fixed beforehand (ownSeed).
    wallClock() {
      if (typeof window.pageTicksForTests === 'number') return window.pageTicksForTests;
      return performance.timeOrigin + performance.now();
    },
  };
})();
