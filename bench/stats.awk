# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Order statistics for the bench/*.sh sections' awk programs, which put this
# file's text in front of their own: awk "$(cat bench/stats.awk)"'...'.

# sort_values(a, n): a[1..n] in ascending order (insertion sort: a few dozen
# runs at most).
function sort_values(a, n,   i, j, t) {
  for (i = 2; i <= n; ++i)
    for (j = i; j > 1 && a[j - 1] > a[j]; --j) {
      t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
    }
}

# quantile(a, n, q): the q-quantile of a[1..n], sorted; linear between
# neighbours, so quantile(a, n, 0.5) is the median.
function quantile(a, n, q,   h, l) {
  h = 1 + (n - 1) * q; l = int(h)
  return l >= n ? a[n] : a[l] + (h - l) * (a[l + 1] - a[l])
}
