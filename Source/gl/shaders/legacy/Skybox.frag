// Sky box: the screen corner on the far plane taken back through the inverse
// projection and the (translation-free) inverse view gives the looked-up direction.
uniform samplerCube s_texture;
uniform mat4 invViewMat;
uniform mat4 invProjectionMat;

varying vec2 v_screen;

void main()
{
    vec3 direction = -(invViewMat * invProjectionMat * vec4(v_screen, 1.0, 1.0)).xyz;
    gl_FragColor = textureCube(s_texture, direction);
}
