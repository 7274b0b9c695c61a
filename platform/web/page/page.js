// The page: fetches the core, its files and the music player as one pack, starts on a gesture
// once all of it is here, shows each frame in a canvas and ends on a key or the End button, as the
// desktop window does; then offers to watch it again.
import { Core } from './core.js';
import { fetchPack, packName, PackError } from './pack.js';
import { PageSound, soundUnavailable } from './sound.js';

const width = 320;
const height = 200;
const exitFile = 67; // the status of a data file that cannot be read
const exitSound = 66; // the status of a run that can have no sound
const endPartNumber = 10; // the script's last part: the end picture, held until a key
const musicStartLimitMs = 20000; // a player that has not started by then has failed
const controlsShownMs = 3000;
const controlsMargin = 12; // CSS pixels between the control bar and the window's edge

const canvas = document.getElementById('screen');
const message = document.getElementById('message');
const detail = document.getElementById('detail');
const advice = document.getElementById('advice');
const progress = document.getElementById('progress');
const startButton = document.getElementById('start');
const againButton = document.getElementById('again');
const links = document.getElementById('links');
const controls = document.getElementById('controls');
const hint = document.getElementById('hint');
const fullscreenButton = document.getElementById('fullscreen');
const endButton = document.getElementById('end');
const context2d = canvas.getContext('2d', { alpha: false });

// ?log keeps every frame's line of the capture log in tunnelDemo.log.
const keepLog = new URLSearchParams(location.search).has('log');

// What the page is doing, for the curious and for the browser test.
const status = {
  state: 'loading', // loading, ready, starting, running, ended, failed
  runs: 0, // runs started since the page was loaded
  frames: 0,
  exitStatus: null,
  line: '',
  output: [], // the run's standard output (the start-up lines), kept out of the console
  log: [], // with ?log: the run's frames as tunnel-capture --log writes them
  firstFrameAt: null, // the display clock (performance.now()) of the first frame
  firstFrameAudioAt: null, // the audio clock (AudioContext time) when the first frame was drawn
  get musicStartedAt() {
    return this.sound?.startedAt ?? null; // the audio clock at the music's start, once the player has told
  },
  placed: null, // the picture's corner, size and scale in device pixels, and the canvas's size
  sound: null,
  get audioState() {
    return this.sound?.state ?? 'none';
  },
  get musicPosition() {
    return this.sound?.position ?? 0;
  },
  // The frame last shown, 320x200 RGBA.
  get picture() {
    return image;
  },
};
window.tunnelDemo = status;

function say(text, more = '', reload = '') {
  message.textContent = text;
  detail.textContent = more;
  advice.textContent = reload;
  advice.hidden = reload === '';
  document.body.dataset.state = status.state;
}

const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;

// ---------------------------------------------------------------------------------------------
// Presenting: RGB565 to RGBA through a table of every 16-bit colour, into one ImageData a frame,
// then onto the screen at a whole scale.

const image = new ImageData(width, height);
const imageWords = new Uint32Array(image.data.buffer);
const rgbaOf = new Uint32Array(65536);
for (let colour = 0; colour < 65536; ++colour) {
  // Bit replication widens each channel so that its largest value becomes 255.
  const r5 = colour >> 11;
  const g6 = (colour >> 5) & 63;
  const b5 = colour & 31;
  const r = (r5 << 3) | (r5 >> 2);
  const g = (g6 << 2) | (g6 >> 4);
  const b = (b5 << 3) | (b5 >> 2);
  // Little-endian words: the bytes R, G, B, A in memory.
  rgbaOf[colour] = ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0;
}
const frameCanvas = document.createElement('canvas');
frameCanvas.width = width;
frameCanvas.height = height;
const frameContext = frameCanvas.getContext('2d', { alpha: false });
let framePresent = false;

// The canvas covers the window and holds exactly its device pixels; the frame is drawn at the
// largest whole scale that fits (every demo pixel a square of whole device pixels), centred on
// black. Below 1x the frame is scaled down to fit.
const placed = { left: 0, top: 0, width: 0, height: 0, scale: 1, across: 0, down: 0 };

function drawPicture() {
  context2d.imageSmoothingEnabled = placed.scale < 1;
  context2d.drawImage(frameCanvas, placed.left, placed.top, placed.width, placed.height);
}

function present(core) {
  const pixels = core.chunkyBuffer();
  for (let i = 0; i < pixels.length; ++i) imageWords[i] = rgbaOf[pixels[i]];
  frameContext.putImageData(image, 0, 0);
  framePresent = true;
  drawPicture();
}

function layOut(across, down) {
  if (across <= 0 || down <= 0) return;
  const fit = Math.min(across / width, down / height);
  const scale = fit >= 1 ? Math.floor(fit) : fit;
  placed.width = Math.max(1, Math.round(width * scale));
  placed.height = Math.max(1, Math.round(height * scale));
  placed.left = Math.floor((across - placed.width) / 2);
  placed.top = Math.floor((down - placed.height) / 2);
  placed.scale = scale;
  placed.across = across;
  placed.down = down;
  status.placed = { ...placed };
  // A new size clears the canvas to black.
  if (canvas.width !== across || canvas.height !== down) {
    canvas.width = across;
    canvas.height = down;
  }
  context2d.fillStyle = '#000';
  context2d.fillRect(0, 0, across, down);
  if (framePresent) drawPicture();
  placeControls();
}

// The canvas's size in device pixels: as the browser lays it out where it says so, else its CSS
// size times the ratio. A device size far from that (as some emulated screens report, in CSS
// pixels) is not taken.
function observeCanvas() {
  const ratio = () => window.devicePixelRatio || 1;
  if (typeof ResizeObserver !== 'function') {
    const fit = () => layOut(Math.round(window.innerWidth * ratio()), Math.round(window.innerHeight * ratio()));
    window.addEventListener('resize', fit);
    fit();
    return;
  }
  const observer = new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1];
    const box = entry.contentBoxSize?.[0];
    const across = Math.round((box ? box.inlineSize : entry.contentRect.width) * ratio());
    const down = Math.round((box ? box.blockSize : entry.contentRect.height) * ratio());
    const device = entry.devicePixelContentBoxSize?.[0];
    const near = (a, b) => Math.abs(a - b) <= 1;
    if (device && near(device.inlineSize, across) && near(device.blockSize, down)) layOut(device.inlineSize, device.blockSize);
    else layOut(across, down);
  });
  try {
    observer.observe(canvas, { box: 'device-pixel-content-box' });
  } catch {
    observer.observe(canvas);
  }
}
observeCanvas();

// ---------------------------------------------------------------------------------------------
// The control bar: Fullscreen and End, shown for a few seconds after a tap, a click or a mouse
// movement while the demo runs, and all the while the end picture shows. It goes below or beside
// the picture where the black bars leave room for it, and over the picture only where neither does.

function placeControls() {
  if (controls.hidden || placed.width === 0) return;
  const ratio = placed.across / window.innerWidth || 1;
  const below = (placed.down - placed.top - placed.height) / ratio;
  const beside = (placed.across - placed.left - placed.width) / ratio;
  controls.style.maxWidth = '';
  controls.dataset.place = 'below';
  if (controls.offsetHeight + 2 * controlsMargin <= below) return;
  controls.dataset.place = 'beside';
  controls.style.maxWidth = `${Math.max(0, beside - 2 * controlsMargin)}px`;
  if (controls.offsetWidth + 2 * controlsMargin <= beside && controls.offsetHeight + 2 * controlsMargin <= window.innerHeight) return;
  controls.style.maxWidth = '';
  controls.dataset.place = 'over';
}

function toggleFullscreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else {
    document.documentElement.requestFullscreen?.().catch(() => {});
  }
}

let restTimer = 0;
function wake() {
  document.body.classList.add('awake');
  clearTimeout(restTimer);
  if (!document.body.classList.contains('finale')) {
    restTimer = setTimeout(() => document.body.classList.remove('awake'), controlsShownMs);
  }
}
const awake = () => document.body.classList.contains('awake');

window.addEventListener('pointermove', (event) => {
  if (event.pointerType === 'mouse' && status.state === 'running') wake();
});
// A tap or click that is not on a shown button shows the bar; the bar's own clicks keep it shown.
window.addEventListener('click', () => {
  if (status.state === 'running') wake();
});

// ---------------------------------------------------------------------------------------------
// Keys: the browser's own (with Ctrl, Alt or Meta, function keys, Tab, the audio, media and
// browser keys) are left to the browser; a modifier alone is no key press; every other key is
// the demo's.

const modifierKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super', 'Hyper', 'CapsLock', 'Fn', 'FnLock', 'Symbol', 'SymbolLock']);
const browserKey = /^(F\d{1,2}|Tab|ContextMenu|PrintScreen|Help|Power|PowerOff|WakeUp|Standby|Hibernate|LogOff|Eject|(Audio|Media|Browser|Launch|Brightness|Microphone|Zoom|Channel|TV)[A-Za-z0-9]*)$/;

function isModifier(event) {
  return modifierKeys.has(event.key);
}
function browserOwns(event) {
  return event.ctrlKey || event.altKey || event.metaKey || browserKey.test(event.key);
}
// A key that starts the demo or ends it: not held down, not a modifier alone, not the browser's.
const demoKey = (event) => !event.repeat && !isModifier(event) && !browserOwns(event);

// ---------------------------------------------------------------------------------------------
// Failures and endings

// Standard output is kept for the status; a failure's line goes to the console as on a terminal.
function print(line) {
  status.output.push(line);
}
function printError(line) {
  status.line = line;
  console.error(line);
}

const reloadHelps = 'Reloading the page may help.';
const reloadCannotHelp = (why) => `Reloading will not help: ${why}.`;

function showEnd(lines) {
  status.sound?.close();
  canvas.hidden = true;
  controls.hidden = true;
  progress.hidden = true;
  startButton.hidden = true;
  againButton.hidden = true;
  hint.hidden = true;
  links.hidden = false;
  document.body.classList.remove('awake', 'finale');
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  say(...lines);
}

// A run that ends with a status: the line it printed on standard error is what the page says,
// with whether loading the page again can make a difference.
function failWith(exitStatus, line, reload) {
  status.state = 'failed';
  status.exitStatus = exitStatus;
  showEnd([line || `The demo stopped with status ${exitStatus}.`, `Exit status ${exitStatus}.`, reload]);
}

const fail = (core, reload = reloadCannotHelp('the page’s files are damaged')) => failWith(core.status, status.line, reload);

// What keeps this browser from running the demo at all, before anything big is fetched.
function missingFeature() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') return 'WebAssembly';
  if (typeof DecompressionStream !== 'function') return 'gzip decompression (DecompressionStream)';
  return '';
}

function showProgress(loaded, total) {
  progress.hidden = false;
  if (total > 0) {
    progress.max = total;
    progress.value = loaded;
  } else {
    progress.removeAttribute('value');
  }
  const megabytes = (bytes) => (bytes / 1e6).toFixed(1);
  progress.title = total > 0 ? `${megabytes(loaded)} of ${megabytes(total)} MB` : `${megabytes(loaded)} MB`;
  progress.setAttribute('aria-valuetext', progress.title);
}

// A click or tap anywhere, or a key of the demo's. Browsers let sound start on these (a touch's
// pointerdown does not count: its click does), and some only within the handler itself: onGesture
// runs there, and its result is the promise's. With a button given, only that button starts.
function waitForGesture(onGesture, button = null) {
  return new Promise((resolve) => {
    const stop = new AbortController();
    const start = (event) => {
      if (event.type === 'keydown' && !demoKey(event)) return;
      if (button !== null && event.type === 'click' && !button.contains(event.target)) return;
      event.preventDefault();
      stop.abort();
      resolve(onGesture());
    };
    if (button === null) window.addEventListener('keydown', start, { signal: stop.signal });
    window.addEventListener('click', start, { capture: true, signal: stop.signal });
  });
}

// ---------------------------------------------------------------------------------------------
// A run

// A new core over the pack's files, started up as the desktop starts up before its window
// opens: null when start-up has failed (and said so).
async function prepareRun(files) {
  const sound = new PageSound((why) => {
    if (!core.ended && core.musicFailed(why) === false) fail(core);
  });
  sound.files = files;
  status.output = [];
  const core = await Core.load({ wasmBinary: files.get('tunnel-core.wasm'), sound, print, printErr: printError });
  for (const [path, bytes] of files) {
    if (path.startsWith('data/') || path === 'galaxy.mod') core.addFile(path, bytes);
  }
  // A missing or short file ends here.
  if (!core.startUp()) {
    fail(core);
    return null;
  }
  return { core, sound };
}

// Starts the music within the gesture, then the frames once it plays; resolves when the run is
// over, true when it ended on a key.
async function play({ core, sound }, gesture) {
  const musicStarting = await gesture(() => {
    status.state = 'starting';
    status.frames = 0;
    status.sound = sound;
    startButton.hidden = true;
    againButton.hidden = true;
    links.hidden = true;
    say('Tunnel demo', 'Starting…');
    return core.startMusic();
  });
  if (!musicStarting) {
    fail(core);
    return false;
  }
  const started = await Promise.race([
    sound.ready,
    new Promise((resolve) => setTimeout(() => resolve(null), musicStartLimitMs)),
  ]);
  if (core.ended) return false;
  if (started === null) {
    core.musicFailed(`the music player did not start within ${musicStartLimitMs / 1000} s`);
    fail(core, reloadHelps);
    return false;
  }
  if (!started) return false; // the failure has been shown

  status.state = 'running';
  status.runs += 1;
  status.frames = 0;
  status.firstFrameAt = null;
  status.firstFrameAudioAt = null;
  status.log = [];
  framePresent = false;
  say('Tunnel demo', 'Running. Press F for fullscreen, any other key to end; tap for the controls.');
  canvas.hidden = false;
  controls.hidden = false;
  // Some browsers (phones' among them) give no fullscreen to a page: no button for it then.
  fullscreenButton.hidden = !document.fullscreenEnabled;
  placeControls();
  wake();

  const stop = new AbortController();
  const pressKey = () => {
    if (status.state === 'running') core.pressKey();
  };
  window.addEventListener(
    'keydown',
    (event) => {
      if (status.state !== 'running' || !demoKey(event)) return;
      event.preventDefault();
      if (event.key === 'f' || event.key === 'F') toggleFullscreen();
      else pressKey();
    },
    { signal: stop.signal },
  );
  // The bar's buttons act only while it is shown; a button's own key press (Enter, space) is a
  // key press and ends the run as any key does.
  fullscreenButton.addEventListener('click', () => awake() && toggleFullscreen(), { signal: stop.signal });
  endButton.addEventListener('click', () => awake() && pressKey(), { signal: stop.signal });

  // Each display frame: the clock reads the frame's time, the core measures the last frame and
  // draws the next (or ends on a key), and the picture is shown. The first frame's clock also
  // starts the frame-rate counter, and the music goes on from its start in the same step.
  return new Promise((resolve) => {
    const frame = (time) => {
      if (core.ended) return;
      const first = status.frames === 0;
      core.setClock(Math.floor(time));
      if (first) core.beginFrames();
      if (!core.frame()) {
        stop.abort();
        if (core.status === 0) {
          status.state = 'ended';
          status.exitStatus = 0;
          showEnd(['The demo has ended.', '']);
        } else {
          fail(core);
        }
        resolve(core.status === 0);
        return;
      }
      present(core);
      if (first) {
        status.firstFrameAt = time;
        status.firstFrameAudioAt = sound.context.currentTime;
        sound.begin();
      }
      if (keepLog) status.log.push(core.logLine(status.frames, core.frameTicks()).trimEnd());
      ++status.frames;
      if (core.partNumber() === endPartNumber && !document.body.classList.contains('finale')) showFinale();
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}

// The end picture holds until a key: the bar stays shown, saying how to finish.
function showFinale() {
  document.body.classList.add('finale');
  hint.hidden = false;
  placeControls();
  wake();
  detail.textContent = hint.textContent;
}

async function main() {
  const missing = missingFeature();
  if (missing) {
    status.state = 'failed';
    showEnd(['This browser cannot run the demo.', `It lacks ${missing}, which the demo needs.`, reloadCannotHelp('open the page in a browser that has it')]);
    return;
  }
  // A page that can have no sound says so before anything big is fetched: the music's start
  // fails as it would on the desktop without an audio device, with the desktop's line.
  const noSound = soundUnavailable();
  if (noSound) {
    printError(`no audio device could be opened: ${noSound}`);
    failWith(exitSound, status.line, reloadCannotHelp('open the page over HTTPS, or from this machine'));
    return;
  }
  say('Tunnel demo', 'Loading…');
  hint.textContent = touchScreen ? 'To finish, tap End or press any key.' : 'To finish, press any key or click End.';
  let files;
  try {
    files = await fetchPack(packName, showProgress);
  } catch (error) {
    if (!(error instanceof PackError)) throw error;
    // As a data file that cannot be read: its one line and the status of a file error.
    printError(`${packName}: ${error.message}`);
    failWith(exitFile, status.line, error.reloadHelps ? reloadHelps : reloadCannotHelp('the page’s files are missing or damaged on the server'));
    return;
  }
  progress.hidden = true;

  let next = await prepareRun(files);
  if (next === null) return;
  status.state = 'ready';
  say('Tunnel demo', touchScreen ? 'tap or click to start' : 'click or press a key to start');
  startButton.hidden = false;
  startButton.focus({ preventScroll: true });
  // Sound may only start on a gesture; the frames start once the music plays.
  let gesture = (onGesture) => waitForGesture(onGesture);
  for (;;) {
    if (!(await play(next, gesture))) return;
    // Watch again: a new core from the same files, from its first frame, with the music.
    next = await prepareRun(files);
    if (next === null) return;
    againButton.hidden = false;
    againButton.focus({ preventScroll: true });
    gesture = (onGesture) => waitForGesture(onGesture, againButton);
  }
}

main().catch((error) => {
  status.state = 'failed';
  console.error(error);
  showEnd(['The demo could not be loaded.', String(error.message ?? error), reloadHelps]);
});
