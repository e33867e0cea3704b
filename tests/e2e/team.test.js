// Identities in the real window, and two analysts' files compared: a document of the older
// tool (no identities) opened, a row added and saved gives every row and hypothesis one in
// the file, kept at the next save; veradin-cli team then lines it up with a colleague's copy
// of the older document by name.

import test from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { BOOTED, CLI, pageState, withApp } from './app.js';
import { menu, shot } from './fresh-app.js';
import { waitFor } from './webdriver.js';

const run = promisify(execFile);

async function ok(session, command, args) {
  const reply = await session.invoke(command, args);
  assert.equal(reply.ok, true, `${command}: ${reply.error}`);
  return reply.value;
}

const identities = (matrix) => [...matrix.hypotheses, ...matrix.evidence].map((r) => r.id);

test('a saved document identifies every row and hypothesis, and copies compare', async () => {
  const dir = await mkdtemp(path.join(tmpdir(), 'veradin-e2e-team-'));
  const alice = path.join(dir, 'alice.ach');
  const bob = path.join(dir, 'bob.achz');
  await withApp([], async (session) => {
    await session.executeAsync(BOOTED);
    const example = await ok(session, 'example_project');
    await ok(session, 'save_project', { path: alice, project: example, emitMarker: true });
    const theirs = structuredClone(example);
    theirs.matrices[0].evidence[3].values[0] = 'expected';
    await ok(session, 'save_project', { path: bob, project: theirs, emitMarker: true });
  });

  await withApp([alice], async (session) => {
    await session.executeAsync(BOOTED);
    await waitFor(async () => (await pageState(session)).path === alice, { what: 'the open' });
    const read = await ok(session, 'load_project', { path: alice });
    assert.deepEqual(identities(read.project.matrices[0]), Array(8).fill(undefined));

    await menu(session, 'add-evidence');
    await menu(session, 'save');
    await waitFor(async () => (await pageState(session)).dirty === false, { what: 'the save' });
    const first = (await ok(session, 'load_project', { path: alice })).project.matrices[0];
    const given = identities(first);
    assert.equal(given.length, 9);
    for (const id of given) assert.match(id, /^[0-9a-f]{32}$/);
    assert.equal(new Set(given).size, 9);

    // Another row, saved again: the identities given stay, the new row has its own.
    await menu(session, 'add-evidence');
    await menu(session, 'save');
    await waitFor(async () => (await pageState(session)).dirty === false, { what: 'the save' });
    const second = identities(
      (await ok(session, 'load_project', { path: alice })).project.matrices[0],
    );
    assert.deepEqual(second.slice(0, 9), given);
    assert.ok(!given.includes(second[9]));
    await shot(session, 'team-identities-saved');
  });

  const { stdout } = await run(CLI, ['team', alice, bob]);
  assert.match(stdout, /^ {2}Analysts: alice \(yours\), bob$/m);
  assert.match(
    stdout,
    /^ {4}E4 under H1 Attack: alice very unexpected, bob expected$/m,
    'the rows of the document without identities are lined up by name',
  );
  assert.doesNotMatch(stdout, /Only in/);
});
