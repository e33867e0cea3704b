import test from 'node:test';
import assert from 'node:assert/strict';
import { JSDOM } from 'jsdom';

import { BUSY_DELAY_MS, BusyIndicator } from '../../view/busy.js';
import { deferred } from '../fixtures.js';

/** Timers that run only when the test moves the clock. */
function manualTimers() {
  let now = 0;
  let next = 1;
  const pending = new Map();
  return {
    setTimeout(fn, ms) {
      pending.set(next, { at: now + ms, fn });
      return next++;
    },
    clearTimeout(id) {
      pending.delete(id);
    },
    advance(ms) {
      now += ms;
      for (const [id, { at, fn }] of [...pending].sort((a, b) => a[1].at - b[1].at)) {
        if (at > now) continue;
        pending.delete(id);
        fn();
      }
    },
  };
}

function page() {
  const dom = new JSDOM('<!doctype html><body><main id="app"></main></body>');
  const root = dom.window.document.getElementById('app');
  const timers = manualTimers();
  return { doc: dom.window.document, root, timers, busy: new BusyIndicator(root, { timers }) };
}

function seen({ doc, root }) {
  const line = doc.querySelector('p.busy-status[role="status"]');
  return {
    cursor: doc.documentElement.classList.contains('busy'),
    ariaBusy: root.getAttribute('aria-busy'),
    line: line?.textContent ?? null,
    lineAfterRoot: line === null || root.nextElementSibling === line,
  };
}

const IDLE = { cursor: false, ariaBusy: null, line: '', lineAfterRoot: true };

test('work that outlasts the delay shows the cursor and the status line until it ends', async () => {
  const p = page();
  const work = deferred();
  const result = p.busy.during('Opening case.ach…', () => work.promise);
  p.timers.advance(BUSY_DELAY_MS - 1);
  assert.deepEqual(seen(p), IDLE, 'nothing shows before the delay');
  p.timers.advance(1);
  assert.deepEqual(seen(p), {
    cursor: true,
    ariaBusy: 'true',
    line: 'Opening case.ach…',
    lineAfterRoot: true,
  });
  assert.equal(p.busy.busy, true);
  work.resolve('loaded');
  assert.equal(await result, 'loaded');
  assert.deepEqual(seen(p), IDLE);
  assert.equal(p.busy.busy, false);
});

test('quick work shows nothing, and a failure still ends the busy state', async () => {
  const p = page();
  await p.busy.during('Saving case.ach…', async () => 'saved');
  p.timers.advance(BUSY_DELAY_MS * 2);
  assert.deepEqual(seen(p), IDLE);

  const work = deferred();
  const failing = p.busy.during('Saving case.ach…', () => work.promise);
  p.timers.advance(BUSY_DELAY_MS);
  assert.equal(seen(p).cursor, true);
  work.reject(new Error('disk full'));
  await assert.rejects(failing, /disk full/);
  assert.deepEqual(seen(p), IDLE);
});

test('overlapping work keeps the page busy until the last ends and names the latest', async () => {
  const p = page();
  const open = deferred();
  const save = deferred();
  const first = p.busy.during('Opening a.ach…', () => open.promise);
  p.timers.advance(BUSY_DELAY_MS);
  const second = p.busy.during('Saving b.ach…', () => save.promise);
  assert.equal(seen(p).line, 'Saving b.ach…');
  save.resolve();
  await second;
  assert.deepEqual(seen(p), {
    cursor: true,
    ariaBusy: 'true',
    line: 'Opening a.ach…',
    lineAfterRoot: true,
  });
  open.resolve();
  await first;
  assert.deepEqual(seen(p), IDLE);
  assert.equal(p.doc.querySelectorAll('p.busy-status').length, 1);
});
