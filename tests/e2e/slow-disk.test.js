// Documents on a slow disk: the application built so that every document read and write,
// and every read and write of the settings file, waits 2 s first
// (tests/e2e/tools/slow_disk.cpp). The window must keep answering while a file is read or the
// recent list is written, and the page's file work keeps its order and its load guard.

import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { readFile } from 'node:fs/promises';

import { BOOTED, SLOW_DISK_APP, withApp } from './app.js';
import { shot } from './fresh-app.js';
import { waitFor } from './webdriver.js';

const AXE = await readFile(
  new URL('../../node_modules/axe-core/axe.min.js', import.meta.url),
  'utf8',
);

const LOAD_RACED = 'The project changed while loading; try again.';

async function saveExample(session, file, title) {
  const example = (await session.invoke('example_project')).value;
  const saved = await session.invoke('save_project', {
    path: file,
    project: { ...example, title },
    emitMarker: true,
  });
  assert.equal(saved.ok, true, saved.error);
}

const PAGE = `return import('./main.js').then(({ controller: c }) => ({
  path: c.state.path, title: c.state.project?.title, error: c.state.error, projectOp: c.state.projectOp,
  busy: document.documentElement.classList.contains('busy'),
  status: document.querySelector('.busy-status[role="status"]')?.textContent ?? null,
}));`;

function page(session) {
  return session.executeAsync(
    `const done = arguments[0]; (function () { ${PAGE} })().then(done, (e) => done({ failed: String(e) }));`,
  );
}

test('while a document read stalls the window answers, and file work keeps its order and guard', async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-slow-'));
  const first = path.join(dir, 'first.ach');
  const second = path.join(dir, 'second.ach');
  await withApp(
    [],
    async (session) => {
      await session.executeAsync(BOOTED);
      await saveExample(session, first, 'First');
      await saveExample(session, second, 'Second');

      // Open from the menu; the read now waits on the disk.
      const before = await page(session);
      await session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [
        `open-path:${first}`,
      ]);
      await waitFor(async () => (await page(session)).projectOp > before.projectOp, {
        what: 'the read to begin',
      });

      // The window answers scripts meanwhile, and the document is still the old one.
      const roundTrips = [];
      for (let i = 0; i < 5; i += 1) {
        const start = performance.now();
        const now = await page(session);
        roundTrips.push(performance.now() - start);
        assert.equal(now.path, null, 'the script was answered only after the read');
      }
      t.diagnostic(
        `script round trips during the read: ${roundTrips.map((ms) => ms.toFixed(0)).join(', ')} ms`,
      );

      // After a moment the page says what it waits for.
      const busy = await waitFor(
        async () => {
          const now = await page(session);
          return now.busy && now;
        },
        { what: 'the busy page' },
      );
      assert.equal(busy.status, 'Opening first.ach…');
      assert.equal(busy.path, null);

      // A second open from the menu waits for the first, then replaces it: menu work keeps
      // its order.
      await session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [
        `open-path:${second}`,
      ]);
      await waitFor(async () => (await page(session)).path === first, {
        what: 'the first document',
        timeout: 10000,
      });
      await waitFor(async () => (await page(session)).path === second, {
        what: 'the second document',
        timeout: 10000,
      });
      assert.equal((await page(session)).title, 'Second');

      // A load begun beside a stalled one (as a document handed over by the system is):
      // the stalled one's result is refused by the load guard, the later one stays.
      const outcome = await session.executeAsync(
        `const [a, b, done] = arguments;
         import('./main.js').then(async ({ controller }) => {
           const stalled = controller.files.loadPath(a);
           await new Promise((resolve) => setTimeout(resolve, 200));
           const later = controller.files.loadPath(b);
           const refused = { applied: await stalled, error: controller.state.error };
           done({ refused, later: await later, path: controller.state.path });
         }, (e) => done({ failed: String(e) }));`,
        [first, second],
      );
      assert.equal(outcome.failed, undefined, outcome.failed);
      assert.deepEqual(outcome, {
        refused: { applied: false, error: LOAD_RACED },
        later: true,
        path: second,
      });

      // A save that waits on the disk: the status line as the display shows it, audited.
      await session.execute(`window.__veradinEvent('menu', { id: 'save' });`);
      await waitFor(async () => (await page(session)).busy, { what: 'the busy page while saving' });
      await shot(session, 'slow-disk-saving');
      await session.execute(AXE);
      const audit = await session.executeAsync(`const done = arguments[0];
        axe.run({ include: [['.busy-status']] }, { resultTypes: ['violations'] }).then(
          (r) => done(r.violations.map((v) => v.impact + ' ' + v.id)), (e) => done(['failed ' + e]));`);
      assert.deepEqual(audit, []);
      assert.equal((await page(session)).status, 'Saving second.ach…');
      await waitFor(async () => !(await page(session)).busy, { what: 'the save to end' });
      assert.equal((await page(session)).status, '');
    },
    { program: SLOW_DISK_APP },
  );
  await rm(dir, { recursive: true });
});

test('while the recent list is written to a stalled disk the window answers', async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-slow-'));
  const file = path.join(dir, 'remembered.ach');
  await withApp(
    [],
    async (session) => {
      await session.executeAsync(BOOTED);
      await saveExample(session, file, 'Remembered');

      // remember_recent waits on the disk; a command sent after it is answered first, and
      // scripts are answered meanwhile.
      const outcome = await session.executeAsync(
        `const [file, done] = arguments;
         import('./control/bridge.js').then(async (bridge) => {
           const order = [];
           const remembered = bridge.invoke('remember_recent', { path: file })
             .then((list) => { order.push('remember_recent'); return list; });
           await bridge.invoke('example_project');
           order.push('example_project');
           done({ order, list: await remembered });
         }, (e) => done({ failed: String(e) }));`,
        [file],
      );
      assert.equal(outcome.failed, undefined, outcome.failed);
      assert.deepEqual(outcome.order, ['example_project', 'remember_recent']);
      assert.equal(outcome.list[0], file);

      // Opening the file remembers it again; the window answers while that waits.
      await session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [
        `open-path:${file}`,
      ]);
      await waitFor(async () => (await page(session)).path === file, {
        what: 'the document',
        timeout: 10000,
      });
      const roundTrips = [];
      for (let i = 0; i < 5; i += 1) {
        const start = performance.now();
        await page(session);
        roundTrips.push(performance.now() - start);
      }
      t.diagnostic(
        `script round trips while the recent list is written: ${roundTrips.map((ms) => ms.toFixed(0)).join(', ')} ms`,
      );
      const listed = await session.invoke('recent_files');
      assert.equal(listed.ok, true, listed.error);
      assert.equal(listed.value[0], file);
      await shot(session, 'slow-disk-recent');
    },
    { program: SLOW_DISK_APP },
  );
  await rm(dir, { recursive: true });
});
