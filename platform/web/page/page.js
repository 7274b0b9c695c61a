// The page: fetches the core, its files and the music player as one pack, starts on a gesture
// once all of it is here, shows each frame in a canvas and ends on a key or the End button, as the
// desktop window does.
import { Core } from './core.js';
import { fetchPack, packName, PackError } from './pack.js';
import { PageSound, soundUnavailable } from './sound.js';

const width = 320;
const height = 200;
const exitFile = 67; // the status of a data file that cannot be read
const musicStartLimitMs = 20000; // a player that has not started by then has failed
const controlsShownMs = 3000;

const canvas = document.getElementById('screen');
const message = document.getElementById('message');
const detail = document.getElementById('detail');
const progress = document.getElementById('progress');
const startButton = document.getElementById('start');
const links = document.getElementById('links');
const controls = document.getElementById('controls');
const fullscreenButton = document.getElementById('fullscreen');
const endButton = document.getElementById('end');
const context2d = canvas.getContext('2d', { alpha: false });

// What the page is doing, for the curious and for the browser test.
const status = {
  state: 'loading', // loading, ready, starting, running, ended, failed
  frames: 0,
  exitStatus: null,
  line: '',
  output: [], // the core's standard output (the start-up lines), kept out of the console
  firstFrameAt: null, // performance.now() of the first frame
  placed: null, // the canvas's corner and size in device pixels
  sound: null,
  get audioState() {
    return this.sound?.state ?? 'none';
  },
  get musicPosition() {
    return this.sound?.position ?? 0;
  },
};
window.tunnelDemo = status;

function say(text, more = '') {
  message.textContent = text;
  detail.textContent = more;
  document.body.dataset.state = status.state;
}

const touchScreen = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;

// ---------------------------------------------------------------------------------------------
// Presenting: RGB565 to RGBA through a table of every 16-bit colour, into one ImageData a frame.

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

function present(core) {
  const pixels = core.chunkyBuffer();
  for (let i = 0; i < pixels.length; ++i) imageWords[i] = rgbaOf[pixels[i]];
  context2d.putImageData(image, 0, 0);
}

// The largest whole multiple of 320x200 in device pixels that fits the window, so that every
// pixel of the demo is a square of whole screen pixels; below 1x the picture is scaled to fit.
// The corner lies on a whole device pixel that is also a whole 64th of a CSS pixel (the browser
// lays out in 64ths), near the centre, so that no screen pixel is shared by two of the demo's.
function wholeOffset(centred, ratio) {
  for (let step = 0; step < 64; ++step) {
    for (const device of [centred - step, centred + step]) {
      const sixtyFourths = (device * 64) / ratio;
      if (device >= 0 && Math.abs(sixtyFourths - Math.round(sixtyFourths)) < 1e-6) return device;
    }
  }
  return centred;
}

function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const across = Math.round(window.innerWidth * ratio);
  const down = Math.round(window.innerHeight * ratio);
  const fit = Math.min(across / width, down / height);
  const scale = fit >= 1 ? Math.floor(fit) : fit;
  const shownWidth = Math.max(1, Math.round(width * scale));
  const shownHeight = Math.max(1, Math.round(height * scale));
  const left = wholeOffset(Math.floor((across - shownWidth) / 2), ratio);
  const top = wholeOffset(Math.floor((down - shownHeight) / 2), ratio);
  canvas.style.left = `${left / ratio}px`;
  canvas.style.top = `${top / ratio}px`;
  canvas.style.width = `${shownWidth / ratio}px`;
  canvas.style.height = `${shownHeight / ratio}px`;
  status.placed = { left, top, width: shownWidth, height: shownHeight };
}
window.addEventListener('resize', fitCanvas);
fitCanvas();

// ---------------------------------------------------------------------------------------------
// The control bar: Fullscreen and End, shown for a few seconds after a tap, a click or a mouse
// movement while the demo runs.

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
  restTimer = setTimeout(() => document.body.classList.remove('awake'), controlsShownMs);
}
const awake = () => document.body.classList.contains('awake');

window.addEventListener('pointermove', (event) => {
  if (event.pointerType === 'mouse') wake();
});
// A tap or click that is not on a shown button shows the bar; the bar's own clicks keep it shown.
window.addEventListener('click', () => {
  if (status.state === 'running') wake();
});

// ---------------------------------------------------------------------------------------------
// Loading

// Standard output is kept for the status; a failure's line goes to the console as on a terminal.
function print(line) {
  status.output.push(line);
}
function printError(line) {
  status.line = line;
  console.error(line);
}

function showEnd(lines) {
  status.sound?.close();
  canvas.hidden = true;
  controls.hidden = true;
  progress.hidden = true;
  startButton.hidden = true;
  links.hidden = false;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  say(...lines);
}

// A run that ends with a status: the line it printed on standard error is what the page says.
function failWith(exitStatus, line) {
  status.state = 'failed';
  status.exitStatus = exitStatus;
  showEnd([line || `The demo stopped with status ${exitStatus}.`, `Exit status ${exitStatus}.`]);
}

const fail = (core) => failWith(core.status, status.line);

function end(core) {
  status.state = 'ended';
  status.exitStatus = core.status;
  showEnd(['The demo has ended.', 'Reload the page to watch it again.']);
}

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

function isModifier(event) {
  return ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'Fn'].includes(event.key);
}

// A click or tap anywhere, the Start button, or a key that is not a modifier alone. Browsers let
// sound start on these (a touch's pointerdown does not count: its click does), and some only
// within the handler itself: onGesture runs there, and its result is the promise's.
function waitForGesture(onGesture) {
  return new Promise((resolve) => {
    const start = (event) => {
      if (event.type === 'keydown' && (isModifier(event) || event.repeat)) return;
      event.preventDefault();
      window.removeEventListener('keydown', start);
      window.removeEventListener('click', start, true);
      resolve(onGesture());
    };
    window.addEventListener('keydown', start);
    window.addEventListener('click', start, true);
  });
}

// ---------------------------------------------------------------------------------------------
// The run

function run(core, sound) {
  const pressKey = () => {
    if (status.state === 'running') core.pressKey();
  };
  window.addEventListener('keydown', (event) => {
    if (status.state !== 'running' || isModifier(event) || event.repeat) return;
    event.preventDefault();
    if ((event.key === 'f' || event.key === 'F') && !event.ctrlKey && !event.metaKey && !event.altKey) {
      toggleFullscreen();
      return;
    }
    pressKey();
  });
  // The bar's buttons act only while it is shown; a button's own key press (Enter, space) is a
  // key press and ends the run as any key does.
  fullscreenButton.addEventListener('click', () => {
    if (awake()) toggleFullscreen();
  });
  endButton.addEventListener('click', () => {
    if (awake()) pressKey();
  });

  // Each display frame: the clock reads the frame's time, the core measures the last frame and
  // draws the next (or ends on a key), and the picture is shown.
  const frame = (time) => {
    if (core.ended) return;
    core.setClock(Math.floor(time));
    if (!core.frame()) {
      if (core.status === 0) end(core);
      else fail(core);
      return;
    }
    present(core);
    if (status.frames === 0) {
      sound.begin();
      status.firstFrameAt = performance.now();
    }
    ++status.frames;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function main() {
  const missing = missingFeature();
  if (missing) {
    status.state = 'failed';
    showEnd(['This browser cannot run the demo.', `It lacks ${missing}, which the demo needs.`]);
    return;
  }
  say('Tunnel demo', 'Loading…');
  let files;
  try {
    files = await fetchPack(packName, showProgress);
  } catch (error) {
    if (!(error instanceof PackError)) throw error;
    // As a data file that cannot be read: its one line and the status of a file error.
    printError(`${packName}: ${error.message}`);
    failWith(exitFile, status.line);
    return;
  }
  progress.hidden = true;

  const sound = new PageSound((why) => {
    if (!core.ended && core.musicFailed(why) === false) fail(core);
  });
  sound.files = files;
  status.sound = sound;
  const core = await Core.load({ wasmBinary: files.get('tunnel-core.wasm'), sound, print, printErr: printError });
  for (const [path, bytes] of files) {
    if (path.startsWith('data/') || path === 'galaxy.mod') core.addFile(path, bytes);
  }
  // Start-up as the desktop runs it before its window opens: a missing or short file ends here.
  if (!core.startUp()) {
    fail(core);
    return;
  }
  // A page that can have no sound says so now rather than after the click: the music's start
  // fails as it would on the desktop without an audio device.
  if (soundUnavailable()) {
    if (!core.startMusic()) fail(core);
    return;
  }

  status.state = 'ready';
  say('Tunnel demo', touchScreen ? 'tap or click to start' : 'click or press a key to start');
  startButton.hidden = false;
  startButton.focus({ preventScroll: true });
  // Sound may only start on a gesture; the frames start once the music plays.
  const musicStarting = await waitForGesture(() => {
    status.state = 'starting';
    startButton.hidden = true;
    say('Tunnel demo', 'Starting…');
    return core.startMusic();
  });
  if (!musicStarting) {
    fail(core);
    return;
  }
  const started = await Promise.race([
    sound.ready,
    new Promise((resolve) => setTimeout(() => resolve(null), musicStartLimitMs)),
  ]);
  if (core.ended) return;
  if (started === null) {
    core.musicFailed(`the music player did not start within ${musicStartLimitMs / 1000} s`);
    fail(core);
    return;
  }
  if (!started) return; // the failure has been shown

  core.setClock(Math.floor(performance.now()));
  core.beginFrames();
  status.state = 'running';
  say('Tunnel demo', 'Running. Press F for fullscreen, any other key to end; tap for the controls.');
  canvas.hidden = false;
  controls.hidden = false;
  // Some browsers (phones' among them) give no fullscreen to a page: no button for it then.
  fullscreenButton.hidden = !document.fullscreenEnabled;
  wake();
  run(core, sound);
}

main().catch((error) => {
  status.state = 'failed';
  console.error(error);
  showEnd(['The demo could not be loaded.', String(error.message ?? error)]);
});
