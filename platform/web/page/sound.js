// The sound library's six operations over chiptune3 (libopenmpt in an AudioWorklet).
import { ChiptuneJsPlayer } from './chiptune3/chiptune3.js';

// As on the desktop: Amiga channels panned hard left and right, narrowed to 60 % separation;
// the module repeats forever.
const stereoSeparationPercent = 60;
const moduleHandle = 1;

export class PageSound {
  // files: the fetched files by path; onFailure(why) is told when the player cannot play the
  // module after all, which only shows once the player has read it.
  constructor(files, onFailure) {
    this.files = files;
    this.onFailure = onFailure;
    this.why = '';
    this.context = null;
    this.player = null;
    this.module = null;
    this.initialized = false; // the player's worklet is ready for commands
    this.pending = false; // play() was asked for before that
    // Settles once the player is ready and has the module, or has failed: the frames start then,
    // so that the pictures do not run ahead of the music.
    this.ready = new Promise((resolve) => {
      this.markReady = resolve;
    });
  }

  init(frequency) {
    try {
      this.context = new AudioContext({ sampleRate: frequency });
      this.player = new ChiptuneJsPlayer({
        context: this.context,
        repeatCount: -1,
        stereoSeparation: stereoSeparationPercent,
      });
      this.player.gain.connect(this.context.destination);
      // Anything sent to the player before it is initialised would be dropped.
      this.player.onInitialized(() => {
        this.initialized = true;
        if (this.pending) this.play(moduleHandle);
      });
      this.player.onMetadata(() => this.markReady());
      this.player.onError(({ type }) => {
        this.markReady();
        this.onFailure(type === 'ptr' || type === 'dur' ? 'cannot be loaded as a module' : `the player failed (${type})`);
      });
      return 1;
    } catch (error) {
      this.why = `Web Audio: ${error.message ?? error}`;
      return 0;
    }
  }

  load(name) {
    const bytes = this.files.get(name);
    if (bytes === undefined) {
      this.why = 'No such file or directory';
      return 0;
    }
    this.module = bytes;
    return moduleHandle;
  }

  start() {
    this.context.resume();
    return 1;
  }

  play(handle) {
    if (handle !== moduleHandle || this.module === null) return 0;
    if (!this.initialized) {
      this.pending = true;
      return 1;
    }
    this.pending = false;
    // The player takes the bytes over; the page keeps its own copy.
    this.player.play(this.module.slice().buffer);
    return 1;
  }

  free() {
    this.player?.stop();
    this.context?.close();
    this.markReady();
    return 1;
  }

  failure() {
    return this.why;
  }

  // For the page's status: whether the output runs, and where the module is, in seconds.
  get state() {
    return this.context?.state ?? 'none';
  }

  get position() {
    return this.player?.currentTime ?? 0;
  }
}
