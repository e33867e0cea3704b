// Accessibility audit with axe-core injected into the real web view: the main page with
// the welcome open, with the rating panel open, with the scores and both analysis panels
// shown, with indicators and the panels of what would change the picture and of the
// sources, with the offer of a draft, and the help page. Violations of impact
// "serious" or "critical" fail; every violation found is listed in the test output.

import test from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';

import { click, freshHome, openHelpPage, welcomeShown, withAppIn } from './fresh-app.js';
import { loadLongMatrix } from './app.js';
import { waitFor } from './webdriver.js';

const AXE = await readFile(
  new URL('../../node_modules/axe-core/axe.min.js', import.meta.url),
  'utf8',
);

async function audit(t, session, what) {
  // The page's policy allows no inline script, but WebDriver's scripts are not the page's.
  if ((await session.execute('return typeof axe')) !== 'object') await session.execute(AXE);
  const result = await session.executeAsync(`const done = arguments[0];
    axe.run(document, { resultTypes: ['violations'] }).then(
      (r) => done({ violations: r.violations.map((v) => ({ id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')) })) }),
      (e) => done({ failed: String(e) }));`);
  assert.equal(result.failed, undefined, result.failed);
  const counts = { critical: 0, serious: 0, moderate: 0, minor: 0 };
  for (const v of result.violations) counts[v.impact] = (counts[v.impact] ?? 0) + 1;
  t.diagnostic(`${what}: ${JSON.stringify(counts)}`);
  for (const v of result.violations) t.diagnostic(`  ${v.impact} ${v.id}: ${v.nodes.join(', ')}`);
  const grave = result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
  assert.deepEqual(grave, [], `${what}: serious or critical violations`);
}

/** The worked example, opened from the welcome as a user opens it. */
async function openWorkedExample(session) {
  await welcomeShown(session);
  await click(session, '[data-key="welcome-example"]');
  await waitFor(
    () =>
      session.execute(
        `return !document.querySelector('dialog') && !!document.querySelector('[data-key="cell:0:0"]')`,
      ),
    {
      what: 'the worked example',
    },
  );
}

/** Audits in the light palette, then again in the dark one (contrast differs). */
async function auditBothThemes(t, session, what) {
  await audit(t, session, `${what}, light`);
  await session.execute(`document.documentElement.setAttribute('data-theme', 'dark')`);
  await audit(t, session, `${what}, dark`);
}

test('the main page with the welcome open has no serious accessibility violation', async (t) => {
  await withAppIn(await freshHome(), async (session) => {
    await welcomeShown(session);
    await auditBothThemes(t, session, 'welcome');
  });
});

test('the main page with the rating panel open has no serious accessibility violation', async (t) => {
  await withAppIn(await freshHome(), async (session) => {
    await openWorkedExample(session);
    await click(session, '[data-key="cell:0:0"]');
    await waitFor(() => session.execute(`return !!document.querySelector('.rating-panel')`), {
      what: 'the rating panel',
    });
    await auditBothThemes(t, session, 'rating panel');
  });
});

test('the offer of a draft has no serious accessibility violation', async (t) => {
  await withAppIn(await freshHome(), async (session) => {
    await welcomeShown(session);
    // The dialog the boot shows when a draft was left behind, with all three lines.
    await session.executeAsync(`const done = arguments[0];
      document.querySelector('dialog.welcome-dialog')?.remove();
      import('./view/dialogs.js').then((d) => {
        d.openDraftDialog(document.getElementById('app'), {
          name: 'case.ach', when: new Date().toLocaleString(), changedOnDisk: true });
        done();
      });`);
    await auditBothThemes(t, session, 'draft offer');
  });
});

test('the worked example with its scores and both analysis panels has no serious accessibility violation', async (t) => {
  await withAppIn(await freshHome(), async (session) => {
    await openWorkedExample(session);
    await click(session, '[data-key="enter-evidence"]');
    await click(session, '[data-key="leave-evidence-confirm"]');
    await click(session, '[data-key="decisive-btn"]');
    await click(session, '[data-key="robustness-btn"]');
    await waitFor(
      () =>
        session.execute(
          `return !!document.querySelector('aside.decisive') && !!document.querySelector('td.lead-rests-on')`,
        ),
      {
        what: 'both panels',
      },
    );
    await auditBothThemes(t, session, 'analysis panels');
  });
});

test('indicators with the panels of what would change the picture and of the sources have no serious accessibility violation', async (t) => {
  await withAppIn(await freshHome(), async (session) => {
    await openWorkedExample(session);
    await click(session, '[data-key="enter-evidence"]');
    await click(session, '[data-key="leave-evidence-confirm"]');
    // Two rows watched for, and three that share one source.
    const failed = await session.executeAsync(`const done = arguments[0];
      import('./main.js').then(async ({ controller }) => {
        const { handlers } = controller;
        for (const e of [0, 1, 2]) handlers.setEvidenceDetail(e, 'link', 'https://example.org/wire');
        handlers.setIndicator(3, true);
        handlers.setIndicator(4, true);
        await controller.settle();
      }).then(() => done(null), (e) => done(String(e)));`);
    assert.equal(failed, null, failed);
    await click(session, '[data-key="watch-btn"]');
    await click(session, '[data-key="sources-btn"]');
    await waitFor(
      () =>
        session.execute(
          `return !!document.querySelector('aside.watch-panel .watch-line') && !!document.querySelector('aside.sources-panel .sources-line')`,
        ),
      { what: 'both panels' },
    );
    await auditBothThemes(t, session, 'indicators and sources');
  });
});

test('a long and wide matrix drawn in part has no serious accessibility violation', async (t) => {
  await withAppIn(await freshHome(), async (session) => {
    await welcomeShown(session);
    await loadLongMatrix(session, 400, 40);
    await session.executeAsync(`const done = arguments[0];
      import('./main.js').then(async ({ controller }) => {
        controller.leaveEnterEvidence();
        await controller.settle();
        const wrap = document.querySelector('.matrix-wrap');
        wrap.scrollTop = 5000;
        wrap.scrollLeft = 600;
      }).then(() => done());`);
    await waitFor(
      () =>
        session.execute(
          `const head = document.querySelector('table.matrix tr.head-row');
           return document.querySelectorAll('table.matrix tbody tr.row-spacer').length === 2 &&
             head.querySelectorAll('td.col-spacer').length === 2;`,
        ),
      { what: 'rows and columns drawn in the middle' },
    );
    await audit(t, session, 'long matrix');
  });
});

test('the help page has no serious accessibility violation', async (t) => {
  await withAppIn(await freshHome(), async (session) => {
    await openHelpPage(session);
    await auditBothThemes(t, session, 'help');
  });
});

test('the team view with its panel and the rating panel has no serious accessibility violation', async (t) => {
  await withAppIn(await freshHome(), async (session) => {
    await openWorkedExample(session);
    // Two analysts' copies of the worked example, each rating E4 under H1 otherwise.
    const dir = await session.executeAsync(`const done = arguments[0];
      import('./main.js').then(({ controller }) => done(structuredClone(controller.state.project)));`);
    const paths = [];
    for (const [name, rating] of [
      ['north-desk', 'veryExpected'],
      ['south-desk', 'expected'],
    ]) {
      const project = structuredClone(dir);
      project.matrices[0].evidence[3].values[0] = rating;
      const file = `${process.env.XDG_RUNTIME_DIR}/${name}.achz`;
      const saved = await session.invoke('save_project', { path: file, project, emitMarker: true });
      assert.equal(saved.error, undefined, saved.error);
      paths.push(file);
    }
    await session.executeAsync(
      `const [paths, done] = arguments;
       import('./main.js').then(async ({ controller }) => {
         controller.leaveEnterEvidence();
         await controller.team.open(paths);
         await controller.team.settle();
         await controller.settle();
         controller.handlers.toggleTeamMatter();
       }).then(() => done(), (e) => done(String(e)));`,
      [paths],
    );
    await waitFor(() => session.execute(`return !!document.querySelector('aside.team-matter')`), {
      what: 'the team view and its panel',
    });
    await auditBothThemes(t, session, 'team view');
    await session.execute(`document.documentElement.removeAttribute('data-theme')`);
    await click(session, '[data-key="cell:3:0"]');
    await waitFor(
      () => session.execute(`return !!document.querySelector('.rating-panel .panel-team')`),
      {
        what: "the rating panel with the others' ratings",
      },
    );
    await auditBothThemes(t, session, 'team view rating panel');
  });
});
