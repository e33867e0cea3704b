// The recent list in the real application: one settings file shared with veradin-cli.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { BOOTED, CLI, withApp } from './app.js';

const run = promisify(execFile);

test('the application and veradin-cli keep the recent list in the same file', async () => {
  const dataHome = await mkdtemp(path.join(tmpdir(), 'veradin-recent-'));
  const env = { ...process.env, XDG_DATA_HOME: dataHome };
  const cli = async (...args) => JSON.parse((await run(CLI, ['call', ...args], { env })).stdout);
  try {
    assert.deepEqual(await cli('remember_recent', '{"path": "/cases/from cli.ach"}'), [
      '/cases/from cli.ach',
    ]);
    await withApp(
      [],
      async (session) => {
        await session.executeAsync(BOOTED);
        assert.deepEqual(await session.invoke('recent_files'), {
          ok: true,
          value: ['/cases/from cli.ach'],
        });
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
  } finally {
    await rm(dataHome, { recursive: true, force: true });
  }
});
