import test from 'node:test';
import assert from 'node:assert/strict';

import { BootPage } from '../main.js';

const UNTITLED = { title: 'Untitled', matrices: [{ name: 'Matrix 1', hypotheses: [], evidence: [] }] };

// A backend that records calls and answers from a table; a function answer may throw.
function fakeBackend(answers = {}, { menuFails = false } = {}) {
  const calls = [];
  const backend = {
    calls,
    menu: null,
    async onMenu(callback) {
      calls.push(['onMenu']);
      if (menuFails) throw 'the native bridge is not available';
      backend.menu = callback;
      return () => {};
    },
    async invoke(command, args) {
      calls.push([command, args]);
      const answer = answers[command];
      if (typeof answer === 'function') return answer(args);
      if (answer === undefined) throw `unknown command \`${command}\``;
      return answer;
    },
  };
  return backend;
}

const basics = { new_project: UNTITLED, take_pending_open: null, set_unsaved: null };

test('boot listens first, then takes the pending document, then starts a new project', async () => {
  const backend = fakeBackend(basics);
  const summary = await new BootPage({ backend }).boot();
  assert.deepEqual(summary, { pendingPath: null, project: UNTITLED, error: null });
  assert.deepEqual(backend.calls, [
    ['onMenu'],
    ['take_pending_open', {}],
    ['new_project', {}],
    ['set_unsaved', { unsaved: false }],
  ]);
});

test('a handed-over document that fails to open leaves its message above a new project', async () => {
  const backend = fakeBackend({
    ...basics,
    take_pending_open: '/docs/a.ach',
    load_project: () => {
      throw '/docs/a.ach: i/o error: No such file or directory (os error 2)';
    },
  });
  const summary = await new BootPage({ backend }).boot();
  assert.equal(summary.pendingPath, '/docs/a.ach');
  assert.deepEqual(summary.project, UNTITLED);
  assert.equal(summary.error, '/docs/a.ach: i/o error: No such file or directory (os error 2)');
});

test('a handed-over document that opens is shown with its path', async () => {
  const loaded = { path: '/docs/b.achz', project: { title: 'B', matrices: [] } };
  const backend = fakeBackend({ ...basics, take_pending_open: '/docs/b.achz', load_project: loaded });
  const drawn = [];
  const summary = await new BootPage({ backend, draw: (view) => drawn.push({ ...view }) }).boot();
  assert.deepEqual(summary, { pendingPath: '/docs/b.achz', project: loaded.project, error: null });
  assert.ok(!backend.calls.some(([command]) => command === 'new_project'));
  assert.equal(drawn.at(-1).path, '/docs/b.achz');
});

test('without a menu listener boot skips the pending document and still starts', async () => {
  const backend = fakeBackend(basics, { menuFails: true });
  const summary = await new BootPage({ backend }).boot();
  assert.equal(summary.error, 'the native bridge is not available');
  assert.deepEqual(summary.project, UNTITLED);
  assert.ok(!backend.calls.some(([command]) => command === 'take_pending_open'));
});

test('menu ids run after boot, one at a time', async () => {
  const backend = fakeBackend({ ...basics, exit_app: null, load_project: () => {
    throw 'load failed';
  } });
  const page = new BootPage({ backend });
  page.tail = page.boot();
  await page.tail;
  backend.menu('open-path:/x y.ach');
  await backend.menu('close-requested');
  const after = backend.calls.slice(4);
  assert.deepEqual(after, [
    ['load_project', { path: '/x y.ach' }],
    ['exit_app', {}],
  ]);
  assert.equal(page.view.error, 'load failed');
});
