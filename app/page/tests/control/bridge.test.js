import test from 'node:test';
import assert from 'node:assert/strict';

import { invoke, listen, onMenu } from '../../control/bridge.js';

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
