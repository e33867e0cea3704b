// The recent list in the real application: one settings file shared with veradin-cli, and
// File → Open Recent as the accessibility tree shows it.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { BOOTED, CLI, withApp } from './app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);
const OPEN_RECENT = fileURLToPath(new URL('./tools/open_recent.py', import.meta.url));

test('the application and veradin-cli share the recent list, and Open Recent shows it', async () => {
  const dataHome = await mkdtemp(path.join(tmpdir(), 'veradin-recent-'));
  // The accessibility bridge stays on for this application, so the menu can be read.
  const env = { ...process.env, XDG_DATA_HOME: dataHome };
  delete env.NO_AT_BRIDGE;
  const cli = async (...args) => JSON.parse((await run(CLI, ['call', ...args], { env })).stdout);
  let menu;
  // Open Recent until it shows `expected` (each change is rebuilt at once; the accessibility
  // bus may take a moment to carry it).
  const openRecentShows = (expected) =>
    waitFor(
      async () => {
        try {
          menu = JSON.parse((await run('/usr/bin/python3', [OPEN_RECENT], { env })).stdout);
        } catch {
          return false;
        }
        return JSON.stringify(menu) === JSON.stringify(expected);
      },
      { what: `Open Recent to show ${JSON.stringify(expected)}` },
    ).catch(() => assert.deepEqual(menu, expected));
  const item = (label) => ({ label, enabled: true });

  try {
    assert.deepEqual(await cli('remember_recent', '{"path": "/cases/from cli.ach"}'), [
      '/cases/from cli.ach',
    ]);
    await withApp(
      [],
      async (session) => {
        await session.executeAsync(BOOTED);
        // Filled from the settings file at start-up.
        await openRecentShows([item('from cli.ach')]);
        assert.deepEqual(await session.invoke('recent_files'), {
          ok: true,
          value: ['/cases/from cli.ach'],
        });

        for (const file of ['/cases/2024/report.achz', '/cases/2025/report.achz']) {
          assert.equal((await session.invoke('remember_recent', { path: file })).ok, true);
        }
        // Two files of the same name show their full paths; the unique one its name.
        await openRecentShows([
          item('/cases/2025/report.achz'),
          item('/cases/2024/report.achz'),
          item('from cli.ach'),
        ]);

        for (const file of ['/cases/2024/report.achz', '/cases/2025/report.achz']) {
          assert.equal((await session.invoke('forget_recent', { path: file })).ok, true);
        }
        await openRecentShows([item('from cli.ach')]);
        assert.deepEqual(await session.invoke('remember_recent', { path: '/cases/app.achz' }), {
          ok: true,
          value: ['/cases/app.achz', '/cases/from cli.ach'],
        });
      },
      { env },
    );
    assert.deepEqual(await cli('recent_files'), ['/cases/app.achz', '/cases/from cli.ach']);
    const file = path.join(dataHome, 'org.veradin.Veradin', 'settings.json');
    assert.equal(
      await readFile(file, 'utf8'),
      '{\n  "recent": [\n    "/cases/app.achz",\n    "/cases/from cli.ach"\n  ]\n}',
    );

    // Forgetting the last entry leaves the disabled empty entry.
    await cli('forget_recent', '{"path": "/cases/app.achz"}');
    await withApp(
      [],
      async (session) => {
        await session.executeAsync(BOOTED);
        assert.deepEqual(await session.invoke('forget_recent', { path: '/cases/from cli.ach' }), {
          ok: true,
          value: [],
        });
        await openRecentShows([{ label: 'No recent files', enabled: false }]);
      },
      { env },
    );
  } finally {
    await rm(dataHome, { recursive: true, force: true });
  }
});
