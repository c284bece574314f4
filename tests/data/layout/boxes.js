// Run by make-expected.sh inside each page: every element with an id gets
// its border box (page pixels, from the top-left corner) as "data-box".
document.querySelectorAll('[id]').forEach(function (e) {
  var r = e.getBoundingClientRect();
  e.setAttribute('data-box', [r.left, r.top, r.width, r.height].map(function (v) {
    return Math.round(v * 100) / 100;
  }).join(' '));
});
document.documentElement.setAttribute('data-viewport', window.innerWidth + ' ' + window.innerHeight);
