// The Team menu's four items. The copies are chosen in the system's open panel, several at
// once, and read only. Opening the view while your document is in Enter Evidence mode asks
// first: ratings made after seeing others' tend to drift toward them.

import { openRemoveCopyDialog, openTeamQuestionDialog } from '../view/team-dialogs.js';

/** "Compare with Other Analysts' Copies…": the question in Enter Evidence mode, the panel, the view. */
export async function compareWithCopies(c) {
  if (c.state.enterEvidence && !(await openTeamQuestionDialog(c.root))) return;
  const paths = await c.backend.pickCopyPaths();
  if (!Array.isArray(paths) || paths.length === 0) return;
  await c.team.open(paths);
}

/** "Add a Copy…". */
export async function addCopies(c) {
  if (!c.team.active) return;
  const paths = await c.backend.pickCopyPaths();
  if (!Array.isArray(paths) || paths.length === 0) return;
  await c.team.add(paths);
}

/** "Remove a Copy": the only copy at once, else the one chosen in a small dialog. */
export async function removeCopy(c) {
  const copies = c.state.team?.copies ?? [];
  if (copies.length === 0) return;
  const index =
    copies.length === 1
      ? 0
      : await openRemoveCopyDialog(
          c.root,
          copies.map((copy) => copy.label),
        );
  if (index !== null) c.team.remove(index);
}

/** "Leave Team View". */
export function leaveTeamView(c) {
  c.team.leave();
}
