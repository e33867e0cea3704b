import assert from 'node:assert/strict';
import test from 'node:test';

import { TeamView } from '../../control/team-view.js';
import { PageState } from '../../model/state.js';
import { deferred, evidenceRecord, matrixRecord, projectRecord } from '../fixtures.js';

function matrix(rating) {
  return matrixRecord(
    'Border',
    ['H1', 'H2'],
    [evidenceRecord('1', { values: [rating, 'noBearing'] })],
  );
}

// A disk of copies the test changes, and a host that compares by echoing what it was given.
function setUp({ files = {}, compare } = {}) {
  const state = new PageState();
  state.project = projectRecord([matrix('expected')]);
  const disk = new Map(Object.entries(files));
  const calls = [];
  const backend = {
    loadProject: async (path) => {
      calls.push(['loadProject', path]);
      const file = disk.get(path);
      if (!file || file.text)
        throw file?.text ?? `${path}: i/o error: No such file or directory (os error 2)`;
      return { path, project: file.project };
    },
    fileStamps: async (paths) =>
      paths.map((path) =>
        disk.has(path) ? { size: 1, modified: String(disk.get(path).time) } : null,
      ),
    compareCopies:
      compare ??
      (async (argument) => {
        calls.push(['compareCopies', argument.copies.map((c) => c.label)]);
        return { analysts: ['You', ...argument.copies.map((c) => c.label)], cells: [] };
      }),
  };
  let changes = 0;
  const failures = [];
  const team = new TeamView({
    state,
    backend,
    changed: () => {
      changes += 1;
    },
    failed: (failure) => failures.push(failure),
    pollMs: 1_000_000,
    delayMs: 0,
  });
  return { state, disk, calls, team, failures, changes: () => changes };
}

const copy = (rating, time = 1) => ({ project: projectRecord([matrix(rating)]), time });

test('opening reads each copy once, names one that cannot be read and compares the rest', async () => {
  const t = setUp({ files: { '/s/north-desk.achz': copy('veryUnexpected') } });
  assert.equal(await t.team.open(['/s/north-desk.achz', '/s/gone.ach']), true);
  await t.team.settle();
  assert.deepEqual(
    t.state.team.copies.map((c) => c.label),
    ['north-desk'],
  );
  assert.deepEqual(t.failures, ['/s/gone.ach: i/o error: No such file or directory (os error 2)']);
  assert.deepEqual(t.state.team.result.analysts, ['You', 'north-desk']);
  assert.deepEqual(
    t.calls.filter(([name]) => name === 'compareCopies'),
    [['compareCopies', ['north-desk']]],
  );
  t.team.dispose();
});

test('a copy changed on disk is read again; one that cannot be read keeps its last good ratings', async () => {
  const t = setUp({ files: { '/s/north.ach': copy('veryUnexpected') } });
  await t.team.open(['/s/north.ach']);
  await t.team.settle();
  // Nothing changed: nothing is read.
  await t.team.poll();
  assert.equal(t.calls.filter(([name]) => name === 'loadProject').length, 1);

  t.disk.set('/s/north.ach', copy('expected', 2));
  await t.team.poll();
  await t.team.settle();
  assert.equal(t.state.team.copies[0].matrix.evidence[0].values[0], 'expected');

  const good = t.state.team.copies[0].matrix;
  t.disk.set('/s/north.ach', { text: '/s/north.ach: xml error: unexpected end', time: 3 });
  await t.team.poll();
  assert.equal(t.state.team.copies[0].unreadable, '/s/north.ach: xml error: unexpected end');
  assert.equal(t.state.team.copies[0].matrix, good);

  t.disk.set('/s/north.ach', copy('unexpected', 4));
  await t.team.poll();
  assert.equal(t.state.team.copies[0].unreadable, null);
  assert.equal(t.state.team.copies[0].matrix.evidence[0].values[0], 'unexpected');
  t.team.dispose();
});

test('a comparison that comes back after your matrix changed is dropped', async () => {
  const answer = deferred();
  const t = setUp({ files: { '/s/a.ach': copy('expected') }, compare: () => answer.promise });
  await t.team.open(['/s/a.ach']);
  await new Promise((resolve) => setTimeout(resolve, 0));
  t.state.revision += 1;
  answer.resolve({ analysts: ['You', 'a'], cells: [] });
  await t.team.settle();
  assert.equal(t.state.team.result, null);
  assert.equal(t.state.team.pending, true);
  t.team.dispose();
});

test('removing the last copy leaves the team view; adding skips copies already shown', async () => {
  const t = setUp({ files: { '/s/a.ach': copy('expected'), '/s/b.ach': copy('unexpected') } });
  await t.team.open(['/s/a.ach']);
  assert.equal(await t.team.add(['/s/a.ach', '/s/b.ach']), true);
  assert.deepEqual(
    t.state.team.copies.map((c) => c.label),
    ['a', 'b'],
  );
  t.team.remove(0);
  t.team.remove(0);
  assert.equal(t.state.team, null);
  t.team.dispose();
});
