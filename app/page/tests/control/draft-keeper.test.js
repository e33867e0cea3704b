import assert from 'node:assert/strict';
import { test } from 'node:test';

import { DraftKeeper } from '../../control/draft-keeper.js';

/** Timers on a clock the test moves by hand. */
function fakeClock() {
  let now = 0;
  let next = 1;
  const timers = new Map();
  return {
    performance: { now: () => now },
    setTimeout(fn, delay) {
      const id = next++;
      timers.set(id, { at: now + delay, fn });
      return id;
    },
    clearTimeout(id) {
      timers.delete(id);
    },
    /** Moves time on by `ms`, running every timer that falls due, in order. */
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        const due = [...timers].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        timers.delete(due[0]);
        now = due[1].at;
        due[1].fn();
        await flush();
      }
      now = end;
      await flush();
    },
  };
}

const flush = () => new Promise((resolve) => setImmediate(resolve));

/** A keeper over a backend that records calls; `fail` makes saves fail. */
function setup({ fail = () => false } = {}) {
  const clock = fakeClock();
  const calls = [];
  const reports = [];
  const recoveries = [];
  let version = 0;
  const backend = {
    saveDraft: async (draft) => {
      calls.push({ at: clock.performance.now(), save: draft.version });
      if (fail()) throw 'disk full';
    },
    discardDraft: async (id) => {
      calls.push({ at: clock.performance.now(), discard: id ?? 'own' });
    },
  };
  const keeper = new DraftKeeper({
    backend,
    snapshot: () => ({ version }),
    report: (failure) => reports.push(failure),
    recovered: () => recoveries.push(clock.performance.now()),
    clock,
  });
  const change = () => {
    version += 1;
    keeper.update(true, version);
  };
  return {
    clock,
    calls,
    reports,
    recoveries,
    keeper,
    change,
    saved: () => keeper.update(false, version),
  };
}

/** Makes the keeper's writes wait until `now()` is called on the result. */
function holdWrites(keeper, calls) {
  const release = { now: null };
  keeper.backend.saveDraft = (draft) => {
    calls.push({ save: draft.version });
    return new Promise((resolve) => {
      release.now = resolve;
    });
  };
  return release;
}

test('a change is on disk soon after it, and steady typing writes about once a second', async () => {
  const { clock, calls, change } = setup();
  change();
  await clock.advance(299);
  assert.deepEqual(calls, []);
  await clock.advance(1);
  assert.deepEqual(calls, [{ at: 300, save: 1 }]);

  // A key every 50 ms for 5 s: one write a second, each holding the latest state.
  calls.length = 0;
  for (let i = 0; i < 100; i += 1) {
    change();
    await clock.advance(50);
  }
  await clock.advance(2000);
  const gaps = calls.slice(1).map((call, i) => call.at - calls[i].at);
  assert.ok(calls.length >= 5 && calls.length <= 7, `${calls.length} writes`);
  assert.ok(
    gaps.every((gap) => gap >= 1000),
    `gaps ${gaps}`,
  );
  assert.equal(calls.at(-1).save, 101, 'the last change reaches the disk');
  // The last change (at 5300) is written no later than 2 s after it.
  assert.ok(calls.at(-1).at - 5300 <= 2000);
});

test('renders that change nothing write nothing', async () => {
  const { clock, calls, keeper, change } = setup();
  change();
  await clock.advance(400);
  keeper.update(true, 1);
  keeper.update(true, 1);
  await clock.advance(3000);
  assert.equal(calls.length, 1);
});

test('the draft goes when the changes stop being unsaved, also when that happens mid-write', async () => {
  const { clock, calls, change, saved, keeper } = setup();
  saved(); // nothing written yet: nothing to remove
  change();
  await clock.advance(300);
  saved();
  await keeper.idle();
  assert.deepEqual(
    calls.map((c) => c.save ?? c.discard),
    [1, 'own'],
  );

  // Saved while the write is still under way: removed once it has finished.
  calls.length = 0;
  const release = holdWrites(keeper, calls);
  change();
  await clock.advance(1000);
  saved();
  release.now();
  await flush();
  await keeper.idle();
  assert.deepEqual(
    calls.map((c) => c.save ?? c.discard),
    [2, 'own'],
  );
});

test('a failing write is reported once and tried again every few seconds while a draft is owed', async () => {
  let failing = true;
  const { clock, calls, reports, recoveries, change, saved } = setup({ fail: () => failing });
  change();
  await clock.advance(300);
  await clock.advance(2900);
  assert.equal(calls.length, 1);
  await clock.advance(100); // three seconds after the failure: the same version again
  assert.deepEqual(calls.at(-1), { at: 3300, save: 1 });
  await clock.advance(3000);
  assert.equal(calls.length, 3);
  assert.deepEqual(reports, ['disk full']);
  assert.deepEqual(recoveries, []);

  // Room again: the next try writes it, says so once, and nothing more is tried.
  failing = false;
  await clock.advance(3000);
  assert.deepEqual(calls.at(-1), { at: 9300, save: 1 });
  assert.deepEqual(recoveries, [9300]);
  await clock.advance(20000);
  assert.equal(calls.length, 4);

  // Failing again is reported again; once saved, no draft is owed and no try follows.
  failing = true;
  change();
  await clock.advance(1000);
  assert.deepEqual(reports, ['disk full', 'disk full']);
  saved();
  const before = calls.filter((call) => 'save' in call).length;
  await clock.advance(20000);
  assert.equal(calls.filter((call) => 'save' in call).length, before);
});

test('Quit waits for a draft write under way only so long', async () => {
  const { clock, calls, keeper, change } = setup();
  holdWrites(keeper, calls); // the write's answer never comes
  change();
  await clock.advance(300);
  let ended = false;
  keeper.discardNow({ waitMs: 2000 }).then(() => {
    ended = true;
  });
  await clock.advance(1999);
  assert.equal(ended, false);
  await clock.advance(1);
  assert.equal(ended, true);
});

test('a restored draft stays until this session has its own draft, or the work is saved', async () => {
  const first = setup();
  first.keeper.adoptLeftover('draft-1.json');
  first.change();
  await first.clock.advance(300);
  await first.keeper.idle();
  assert.deepEqual(
    first.calls.map((c) => c.save ?? c.discard),
    [1, 'draft-1.json'],
  );

  const second = setup();
  second.keeper.adoptLeftover('draft-2.json');
  second.change();
  second.saved();
  await second.keeper.idle();
  assert.deepEqual(
    second.calls.map((c) => c.save ?? c.discard),
    ['draft-2.json'],
  );
});

test('discarding at once waits for a write under way, then removes both drafts', async () => {
  const { clock, calls, keeper, change } = setup();
  keeper.adoptLeftover('draft-3.json');
  const release = holdWrites(keeper, calls);
  change();
  await clock.advance(300);
  const discarded = keeper.discardNow();
  release.now();
  await discarded;
  assert.deepEqual(
    calls.map((c) => c.save ?? c.discard),
    [1, 'draft-3.json', 'own'],
  );
});
