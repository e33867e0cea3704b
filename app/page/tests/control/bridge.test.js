import test from 'node:test';
import assert from 'node:assert/strict';

import { commandBackend, invoke, listen, onMenu } from '../../control/bridge.js';
import { NoReply, replyBound } from '../../control/reply-bounds.js';

const tick = () => new Promise((resolve) => setImmediate(resolve));

// A stand-in for the web view's global object with the host's message handler.
function fakeScope(answer) {
  const sent = [];
  return {
    sent,
    webkit: {
      messageHandlers: {
        veradin: {
          postMessage(text) {
            sent.push(JSON.parse(text));
            return answer(JSON.parse(text));
          },
        },
      },
    },
  };
}

test('invoke sends the command and its arguments and resolves to the JSON result', async () => {
  const scope = fakeScope(async () => '{"title":"Untitled"}');
  assert.deepEqual(await invoke('new_project', {}, scope), { title: 'Untitled' });
  assert.deepEqual(await invoke('take_pending_open', undefined, scope), { title: 'Untitled' });
  assert.deepEqual(scope.sent, [
    { command: 'new_project', args: {} },
    { command: 'take_pending_open', args: {} },
  ]);
});

test('invoke rejects with the failure text itself', async () => {
  const message = 'command set_unsaved missing required key unsaved';
  const scope = fakeScope(async () => {
    throw new Error(message);
  });
  await assert.rejects(invoke('set_unsaved', {}, scope), (error) => error === message);
  await assert.rejects(invoke('new_project', {}, {}), (error) =>
    /native bridge is not available/.test(error),
  );
});

test('listeners register asynchronously and hear every event until removed', async () => {
  const scope = fakeScope(async () => 'null');
  const heard = [];
  const registering = onMenu((id) => heard.push(['a', id]), scope);
  assert.ok(registering instanceof Promise);
  const unlistenA = await registering;
  await onMenu((id) => heard.push(['b', id]), scope);
  const unlistenRaw = await listen('other', (payload) => heard.push(['other', payload]), scope);

  scope.__veradinEvent('menu', { id: 'close-requested' });
  scope.__veradinEvent('menu', { id: 42 }); // not a menu id: dropped
  scope.__veradinEvent('other', { x: 1 });
  unlistenA();
  unlistenRaw();
  scope.__veradinEvent('menu', { id: 'open-path:/a b.ach' });
  scope.__veradinEvent('other', { x: 2 });

  assert.deepEqual(heard, [
    ['a', 'close-requested'],
    ['b', 'close-requested'],
    ['other', { x: 1 }],
    ['b', 'open-path:/a b.ach'],
  ]);
});

test('listening fails without a native host', async () => {
  await assert.rejects(
    onMenu(() => {}, {}),
    (error) => /not available/.test(error),
  );
});

/** Timers on a clock the test moves by hand; `pending()` counts the timers still set. */
function manualClock() {
  let now = 0;
  const timers = new Map();
  let next = 1;
  return {
    setTimeout(fn, delay) {
      timers.set(next, { at: now + delay, fn });
      return next++;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
    pending: () => timers.size,
    advance(ms) {
      now += ms;
      for (const [id, timer] of [...timers]) {
        if (timer.at <= now) {
          timers.delete(id);
          timer.fn();
        }
      }
    },
  };
}

test('every command the page waits on has a bound; panels and questions have none', async () => {
  const clock = manualClock();
  const waiting = [];
  const bridge = {
    invoke: (command) =>
      new Promise((resolve) => {
        waiting.push({ command, resolve });
      }),
  };
  const backend = commandBackend(bridge, { clock });
  const settled = [];
  const watch = (name, promise) =>
    promise.then(
      (value) => settled.push([name, 'value', value]),
      (failure) => settled.push([name, 'failure', failure]),
    );
  watch('score', backend.scoreMatrix({}));
  watch('save', backend.saveProject('/d/a.ach', { matrices: [] }));
  watch('question', backend.confirmDiscard('Discard unsaved changes?'));
  watch('panel', backend.pickSavePath('a.ach'));
  watch('answered', backend.setUnsaved(true));
  waiting.find((w) => w.command === 'set_unsaved').resolve(null);
  await tick();
  assert.deepEqual(settled, [['answered', 'value', null]]);

  clock.advance(15000);
  await tick();
  assert.equal(settled.length, 2);
  const [, , lost] = settled[1];
  assert.ok(lost instanceof NoReply);
  assert.equal(lost.message, 'The application gave no answer to score_matrix within 15 seconds.');

  clock.advance(5000);
  await tick();
  assert.deepEqual(
    settled.map(([name]) => name),
    ['answered', 'score', 'save'],
  );
  // A reply that comes after its bound changes nothing; the panel and question still wait,
  // and no timer is left behind.
  waiting.find((w) => w.command === 'score_matrix').resolve({});
  clock.advance(10 * 60 * 1000);
  await tick();
  assert.equal(settled.length, 3);
  assert.equal(clock.pending(), 0);
});

test('a large save gets longer than a small one', () => {
  const matrix = (rows, columns) => ({
    hypotheses: Array.from({ length: columns }, () => ({})),
    evidence: Array.from({ length: rows }, () => ({})),
  });
  const small = replyBound('save_project', { project: { matrices: [matrix(5, 3)] } });
  const large = replyBound('save_project', { project: { matrices: [matrix(2000, 40)] } });
  assert.equal(small, 30000);
  assert.ok(large >= 40000, `${large}`);
  assert.equal(replyBound('pick_open_path'), null);
  assert.equal(replyBound('exit_app'), null);
  assert.equal(replyBound('score_matrix'), 15000);
});
