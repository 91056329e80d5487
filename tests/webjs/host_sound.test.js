// The speaker: made at the person's first key or touch, never before (the
// browser would refuse it), and a speaker that cannot start, stop or be made
// stays silent without a word in the console.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createHost } from '../../web/host.js';
import { settle } from './fakes.js';

// An AudioContext whose every state change fails as `failure` says:
// 'reject' (resume and suspend reject), 'throw' (it cannot be made), or none.
function audioContext(failure, made) {
  return class {
    constructor() {
      if (failure === 'throw') throw new DOMException('no audio device', 'NotSupportedError');
      made.push(this);
      this.state = 'suspended';
      this.currentTime = 0;
      this.destination = {};
    }
    createOscillator() {
      return { type: '', frequency: { setValueAtTime() {} }, connect: (node) => node, start() {} };
    }
    createGain() {
      return { gain: { value: 0, setValueAtTime() {} }, connect: (node) => node };
    }
    resume() {
      if (failure === 'reject') return Promise.reject(new DOMException('not allowed to start', 'NotAllowedError'));
      this.state = 'running';
      return Promise.resolve();
    }
    suspend() {
      if (failure === 'reject') return Promise.reject(new DOMException('closed', 'InvalidStateError'));
      this.state = 'suspended';
      return Promise.resolve();
    }
  };
}

function setup({ failure = null, activated = true } = {}) {
  const made = [];
  const logged = [];
  const log = (...words) => logged.push(words.join(' '));
  const env = {
    AudioContext: audioContext(failure, made),
    navigator: { userActivation: { hasBeenActive: activated, isActive: activated } },
    console: { error: log, warn: log, log },
    setTimeout, clearTimeout,
    performance: { mark() {}, now: () => 0 },
    requestAnimationFrame() {},
  };
  const host = createHost(env, {
    canvas: { getContext: () => ({ putImageData() {} }) },
    storage: { loadAll: () => new Promise(() => {}), onChange() {} },
    helpFile: Promise.resolve(null),
    onFatal() {},
    onEnded() {},
  });
  return { host, env, made, logged };
}

test('a speaker that cannot start, stop or be made says nothing, and the program goes on', async () => {
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(String(reason));
  process.on('unhandledRejection', onUnhandled);
  try {
    for (const failure of ['reject', 'throw']) {
      const { host, logged } = setup({ failure });
      host.type('a'); // the first key: the speaker is made
      host.tone(440);
      host.tone(0);
      host.quiet();
      host.tone(880);
      await settle();
      await new Promise((resolve) => setTimeout(resolve, 10));
      assert.deepEqual(logged, [], failure);
    }
  } finally {
    process.off('unhandledRejection', onUnhandled);
  }
  assert.deepEqual(unhandled, []);
});

test('the speaker is made only once the person has pressed or touched something', () => {
  const before = setup({ activated: false });
  before.host.type('a');
  assert.equal(before.made.length, 0, 'made before the person touched the page');
  before.env.navigator.userActivation.hasBeenActive = true;
  before.host.type('b');
  before.host.type('c');
  assert.equal(before.made.length, 1);
});
