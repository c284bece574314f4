// Cube-map reflection: the clip-space position taken as the incident direction,
// reflected on the view-space normal and turned back to world axes by the inverse view.
uniform samplerCube s_texture;
uniform mat4 invViewMat;

varying vec4 v_clipPosition;
varying vec3 v_normal;

void main()
{
    float len = length(v_normal);
    vec3 normal = len > 0.0 ? v_normal / len : vec3(0.0, 0.0, 1.0);
    vec3 reflected = reflect(v_clipPosition.xyz, normal);
    vec3 direction = (invViewMat * vec4(reflected, 0.0)).xyz;
    gl_FragColor = textureCube(s_texture, direction);
}
