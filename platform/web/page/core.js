// The WebAssembly core's C interface in JavaScript, shared by the page and the capture tool.
import createTunnelCore from './tunnel-core.js';

// Thrown by the core's exit hook through the frames of the core: the run is over.
export class RunEnded {
  constructor(status) {
    this.status = status;
  }
}

export class Core {
  // sound: the six sound-library operations (init, load, start, play, free, failure);
  // print, printErr: where the core's standard output and standard error lines go.
  static async load({ wasmBinary, sound, print, printErr }) {
    const module = await createTunnelCore({ wasmBinary, sound, print, printErr, RunEnded });
    return new Core(module);
  }

  constructor(module) {
    this.module = module;
    this.status = null; // the exit status once the run has ended
  }

  get ended() {
    return this.status !== null;
  }

  // Calls an interface function; a run that ends inside it leaves its status and unwinds no
  // further. Returns true while the run goes on.
  call(name, ...args) {
    return this.guard(() => this.module[`_${name}`](...args));
  }

  guard(body) {
    if (this.ended) throw new Error(`the run has ended with status ${this.status}`);
    const stack = this.module.stackSave();
    try {
      body();
      return true;
    } catch (error) {
      if (!(error instanceof RunEnded)) throw error;
      this.module.stackRestore(stack);
      this.status = error.status;
      return false;
    }
  }

  // Hands a data file's bytes to the core's file access, under the path the loader asks for.
  addFile(path, bytes) {
    const at = this.module.ccall('tunnel_file', 'number', ['string', 'number'], [path, bytes.length]);
    if (at === 0) throw new Error(`${path}: no memory for its ${bytes.length} bytes`);
    this.module.HEAPU8.set(bytes, at);
  }

  // The clock the core reads, in milliseconds, taken as a 32-bit count that wraps.
  setClock(milliseconds) {
    this.module._tunnel_set_clock(milliseconds >>> 0);
  }

  startUp() {
    return this.call('tunnel_start_up');
  }

  startMusic() {
    return this.call('tunnel_start_music');
  }

  beginFrames() {
    this.module._tunnel_begin_frames();
  }

  frame() {
    return this.call('tunnel_frame');
  }

  // The ticks of the frame just drawn.
  frameTicks() {
    return this.module._tunnel_frame_ticks();
  }

  pressKey() {
    this.module._tunnel_press_key();
  }

  // The music player gave up after the frames began: the run ends with the desktop's status for
  // a module that cannot be played.
  musicFailed(why) {
    return this.guard(() => this.module.ccall('tunnel_music_failed', null, ['string'], [why]));
  }

  // The 320x200 RGB565 picture. The view is taken anew each time: the memory may have grown.
  chunkyBuffer() {
    const at = this.module._tunnel_chunky_buffer();
    return new Uint16Array(this.module.HEAPU8.buffer, at, 320 * 200);
  }

  captureFrame(frameTicks) {
    return this.call('tunnel_capture_frame', frameTicks);
  }

  logLine(frame, frameTicks) {
    return this.module.UTF8ToString(this.module._tunnel_log_line(frame, frameTicks));
  }

  partNumber() {
    return this.module._tunnel_part_number();
  }
}
