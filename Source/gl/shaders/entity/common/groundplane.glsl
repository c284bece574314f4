// Ground plane y = 0 seen through a full-screen quad: the vertex stage hands on
// the near and far unprojection of each corner, the fragment stages intersect
// the view ray with the plane and write the intersection's own depth.
const float GROUND_NEAR = 0.1;
const float GROUND_FAR  = 100.0;

// Ray parameter of the plane crossing; a ray parallel to the plane never
// reaches it and answers -1 (behind the eye) instead of dividing by zero.
float groundRayT(vec3 nearPoint, vec3 farPoint)
{
    float dy = farPoint.y - nearPoint.y;
    return dy != 0.0 ? -nearPoint.y / dy : -1.0;
}

// z / w of the point in clip space.
float groundClipDepth(mat4 projection, mat4 view, vec3 point)
{
    vec4 clip = projection * view * vec4(point, 1.0);
    return clip.z / clip.w;
}

// Depth for gl_FragDepth.
float groundFragDepth(float clipDepth)
{
    return 0.5 + 0.5 * clipDepth;
}

// Linear depth between the fixed near (0.1) and far (100) planes, as a share of far.
float groundLinearDepth(float clipDepth)
{
    float d = clipDepth * 2.0 - 1.0;
    float linear = (2.0 * GROUND_NEAR * GROUND_FAR)
                 / (GROUND_FAR + GROUND_NEAR - d * (GROUND_FAR - GROUND_NEAR));
    return linear / GROUND_FAR;
}

// Grid lines at one scale. Dark lines: grey (0.2) whose alpha is the line
// coverage; bright lines: the distance to the line as grey, opaque. The z axis
// is marked in blue and the x axis in red.
vec4 groundGrid(vec3 point, float scale, bool brightLines)
{
    vec2 coord = point.xz * scale;
    vec2 width = fwidth(coord);
    // a plane seen exactly edge-on has no derivative; keep the division finite
    vec2 g = abs(fract(coord - 0.5) - 0.5) / max(width, vec2(1e-6));
    float line = min(min(g.x, g.y), 1.0);
    vec4 colour = brightLines ? vec4(vec3(line), 1.0)
                              : vec4(0.2, 0.2, 0.2, 1.0 - line);
    if (abs(point.x) < 0.1 * min(width.x, 1.0))
        colour.b = 1.0;
    if (abs(point.z) < 0.1 * min(width.y, 1.0))
        colour.r = 1.0;
    return colour;
}
